#pragma once

#include <string_view>

bool is_valid_utf8(std::string_view text);

// Decodes the code point at `pos` and advances past it; a stray byte counts as one code point.
char32_t next_code_point(std::string_view text, size_t& pos);
