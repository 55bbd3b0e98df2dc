#pragma once

#include <string>
#include <string_view>

// An answer shown with -show: JSON keeps its meaning, with the characters that visible_text
// rewrites written as \u escapes inside its strings; anything else gets visible_lines.
std::string shown_answer(std::string_view text);
