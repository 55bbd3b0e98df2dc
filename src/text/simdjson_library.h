#pragma once

#include <string_view>

// simdjson, which checks that each answer is UTF-8, is opened on the first answer checked: a run
// that reads no answer (-h, -v, config) starts without loading it and running its set-up. The short
// texts of files and command lines are checked by `is_valid_utf8` (text/utf8.h), which needs none.

// Whether a long text, an answer's body, is UTF-8; opens the library on the first call.
bool is_valid_utf8_answer(std::string_view text);
