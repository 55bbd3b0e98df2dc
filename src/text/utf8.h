#pragma once

#include <string>
#include <string_view>

bool is_valid_utf8(std::string_view text);

// Decodes the code point at `pos` and advances past it; a stray byte counts as one code point.
char32_t next_code_point(std::string_view text, size_t& pos);

// The UTF-8 bytes of `cp` (up to U+10FFFF; a surrogate half is given its three bytes).
void append_utf8(std::string& out, char32_t cp);
