#pragma once

// A long text cut for display: shown whole up to a number of bytes and of terminal columns, cut at
// a character past them and marked with "…". Characters of no column (combining marks, joiners)
// count toward the bytes, so that a text of few columns cannot fill a terminal or memory.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::string_view kCutMark = "\xe2\x80\xa6";  // "…": three bytes, one column

// The bytes of the longest start of `text` that is at most `bytes` long and `columns` wide
// (text/display_width.h), ending at a character (as text/utf8.h's next_code_point reads them).
size_t display_prefix(std::string_view text, size_t bytes, long long columns);

// `text` as it is when it is at most `bytes` long and `columns` wide; else the longest start of it
// that leaves room for the cut mark within both, then the mark. `bytes` is at least the mark's
// three and `columns` at least 1. Cut a text once it is in its visible form (text/visible_text.h)
// and has its token hidden, so that no part of a token is left where the mask would not find it.
std::string cut_for_display(std::string_view text, size_t bytes, long long columns);
