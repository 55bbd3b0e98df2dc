#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

using Json = nlohmann::ordered_json;

// The program's one JSON text form. Compact: ", " and ": " separators, no line breaks.
// Indented: two blanks per level, "," at line ends, "[]" and "{}" for empty containers.
// Both: non-ASCII as lower-case \u escapes, "/" unescaped, keys in their stored order.
std::string json_text(const Json& value, bool indented = false);

// How append_json_text writes the numbers of a received value: `shortest` as append_number does
// (json/json_tokens.h: integers as received, other numbers in the shortest form that reads back as
// the same double), `received` every number exactly as the service wrote it.
enum class NumberForm { shortest, received };

// Appends a value received from the service, given as its text after the answer reader has checked
// it, in the same form, as if it had been read into a Json value and written with json_text: a key
// that repeats in a map keeps its first position and takes its last value. Numbers are written in
// `numbers`' form, so that no integer loses digits. `level` is the nesting level the value starts
// at in indented form.
void append_json_text(std::string& out, std::string_view checked, bool indented, int level,
                      NumberForm numbers = NumberForm::shortest);
