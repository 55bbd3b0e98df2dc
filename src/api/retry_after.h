#pragma once

#include <ctime>
#include <optional>
#include <string>

// The seconds a Retry-After value asks to wait (delay-seconds or an HTTP date, counted from
// `now`); none when the value is neither.
std::optional<long long> retry_after_seconds(const std::string& value, std::time_t now);
