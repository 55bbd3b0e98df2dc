#pragma once

#include <string>

#include "command_options.h"

// The line a successful write leaves on a terminal's standard error: what was done and, when the
// answer has them, the number and the page address ("created issue I8: https://..."), ending in a
// line feed. `numbered`: the answer's number (or, failing that, `number` as given) names what was
// written. The line is as the answer and the command line give it: the caller hides the token and
// makes it visible.
std::string done_line(const std::string& done, const std::string& answer, bool numbered, const OptionText& number);
