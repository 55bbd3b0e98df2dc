#pragma once

#include <string>
#include <utility>

// An instant: seconds since the epoch and nanoseconds.
using CreatedAt = std::pair<long long, long>;

// The instant a pull request's `created_at` text gives: any RFC 3339 time ("Z" or an offset,
// "+hh:mm" or "+hhmm", fractions of a second allowed). Any other text is a diagnostic
// (std::runtime_error).
CreatedAt created_at_instant(const std::string& created_at);
