/*
 * Turns a Json value into text by walking it recursively: write_value sends arrays and objects to
 * their own writers, which call it back for each item, and leaves other values to the library's
 * dump. Everything is appended to the one string that json_text returns, while `level` carries the
 * nesting depth for the indentation.
 */
#include "utils/json_text.h"

namespace {

void write_value(const Json& value, bool indented, int level, std::string& out);

void newline(std::string& out, int level) {
    out += '\n';
    out.append(static_cast<size_t>(level) * 2, ' ');
}

void write_scalar(const Json& value, std::string& out) {
    // nlohmann's scalar dump already gives the required escapes and the shortest round-trip numbers.
    out += value.dump(-1, ' ', true);
}

void write_array(const Json& value, bool indented, int level, std::string& out) {
    if (value.empty()) {
        out += "[]";
        return;
    }
    out += '[';
    bool first = true;
    for (const auto& item : value) {
        // With indentation a line break follows the comma at once, so a blank here would trail at
        // the line end.
        if (!first) out += indented ? "," : ", ";
        first = false;
        if (indented) newline(out, level + 1);
        write_value(item, indented, level + 1, out);
    }
    if (indented) newline(out, level);
    out += ']';
}

void write_object(const Json& value, bool indented, int level, std::string& out) {
    if (value.empty()) {
        out += "{}";
        return;
    }
    out += '{';
    bool first = true;
    for (const auto& [key, item] : value.items()) {
        if (!first) out += indented ? "," : ", ";
        first = false;
        if (indented) newline(out, level + 1);
        // Wrapped as a Json text, a key gets the same quotes and escapes as a text value.
        write_scalar(Json(key), out);
        out += ": ";
        write_value(item, indented, level + 1, out);
    }
    if (indented) newline(out, level);
    out += '}';
}

void write_value(const Json& value, bool indented, int level, std::string& out) {
    if (value.is_array())
        write_array(value, indented, level, out);
    else if (value.is_object())
        write_object(value, indented, level, out);
    else
        write_scalar(value, out);
}

}  // namespace

std::string json_text(const Json& value, bool indented) {
    std::string out;
    write_value(value, indented, 0, out);
    return out;
}
