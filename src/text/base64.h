#pragma once

#include <string>
#include <string_view>

// Standard base64 (RFC 4648 alphabet, "=" padding, one line).
std::string base64_encode(std::string_view bytes);
// Skips characters outside the alphabet; throws std::runtime_error on malformed input.
std::string base64_decode(std::string_view text);
