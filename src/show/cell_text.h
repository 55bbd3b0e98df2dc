#pragma once

// Measuring and trimming the texts of a listing's cells: display width, blanks, and the cut of a
// cell too wide for a table.

#include <cstddef>
#include <string_view>

// The widest cell a table shows whole; a wider one is cut to one column less and ends with "…".
inline constexpr long long kWidestCell = 200;
inline constexpr std::string_view kCutMark = "\xe2\x80\xa6";  // "…", one column wide

// Code points of the text; a stray byte counts as one.
size_t char_count(std::string_view text);
// Display width in terminal columns (text/display_width.h).
long long display_width(std::string_view text);
// As display_width, faster for text that is all ASCII.
long long cell_width(std::string_view text);
// The text without white space (as Unicode defines it) at either end.
std::string_view trim(std::string_view text);
// The bytes of the longest start of the text that is at most `columns` wide, ending at a character.
size_t prefix_within(std::string_view text, long long columns);
