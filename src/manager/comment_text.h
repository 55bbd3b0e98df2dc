#pragma once

#include <cstddef>
#include <string>

#include "command_options.h"
#include "output/output.h"

// The longest comment taken, from any source.
inline constexpr size_t kLongestComment = size_t{1} << 20;

// The text of a comment: `body` as given; for "-", standard input; with neither, and a terminal on
// standard input and output, what the person writes in their editor, started from a template whose
// lines (and any other line starting with '#') are dropped. `what` names the item in the template
// ("issue I7 of a/b"). A text longer than 1 MiB, not UTF-8, or of blanks only is refused: nothing
// is sent.
std::string comment_text(const OptionText& body, const Output& output, const std::string& what);
