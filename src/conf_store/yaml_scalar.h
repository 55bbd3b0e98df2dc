#pragma once

#include <string>

#include "json/json_text.h"

// Scalars of YAML 1.1: what a reader makes of a plain scalar, and how a value is written so that
// it reads back the same. Each runs in one pass over the text, with no recursion, whatever its
// length (a stored token may be 100,000 characters long).

// The characters YAML allows in a file as they are; everything else must be escaped.
bool yaml_printable(char32_t cp);

// The value a YAML 1.1 reader gives a plain scalar: null, a boolean, an integer, a float, or the
// text itself.
Json resolve_plain(const std::string& text);

// A text as a scalar: plain where a reader gives back the same text, otherwise quoted.
std::string text_scalar(const std::string& text);

// A value that is neither a map nor a list, as a scalar.
std::string scalar(const Json& value);
