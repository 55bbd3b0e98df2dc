#pragma once

// Measuring and trimming the texts of a listing's cells: display width, blanks, and the cut of a
// cell too wide or too long (text/display_cut.h).

#include <cstddef>
#include <string_view>

#include "text/display_cut.h"

// The widest cell a table shows whole; a wider one is cut to one column less and ends with "…".
inline constexpr long long kWidestCell = 200;
// The longest cell, in bytes, that a table or a plain line shows whole; a longer one is cut to fit
// with the "…". Far beyond what 200 columns of any script take, it bounds a cell of characters
// that take no column, such as a letter under thousands of combining marks.
inline constexpr size_t kLongestCell = 4096;

// Code points of the text; a stray byte counts as one.
size_t char_count(std::string_view text);
// Display width in terminal columns (text/display_width.h).
long long display_width(std::string_view text);
// As display_width, faster for text that is all ASCII.
long long cell_width(std::string_view text);
// The text without white space (as Unicode defines it) at either end.
std::string_view trim(std::string_view text);
