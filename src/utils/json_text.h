#pragma once

#include <nlohmann/json.hpp>
#include <string>

using Json = nlohmann::ordered_json;

// The program's one JSON text form. Compact: ", " and ": " separators, no line breaks.
// Indented: two blanks per level, "," at line ends, "[]" and "{}" for empty containers.
// Both: non-ASCII as lower-case \u escapes, "/" unescaped, keys in their stored order.
std::string json_text(const Json& value, bool indented = false);
