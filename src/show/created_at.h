#pragma once

#include <ctime>
#include <string>

// The time a pull request's `created_at` text gives, as seconds since the epoch: the form
// "%Y-%m-%dT%H:%M:%S" (fractions of a second allowed), its last six characters (the zone) left
// out, read as local time. Any other text is a diagnostic (std::runtime_error).
std::time_t created_at_seconds(const std::string& created_at);
