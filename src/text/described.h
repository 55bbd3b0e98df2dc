#pragma once

#include <string>

// A value quoted in a diagnostic, cut to at most 80 bytes ("..." included) at a character's start:
// an answer may hold texts of any length.
std::string described(std::string text);
