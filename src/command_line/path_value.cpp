#include "command_line/path_value.h"

#include <cstdio>

namespace {

// The character as the message names it: printable ASCII in quotes, anything else by its code.
std::string named(unsigned code) {
    if (code > 0x20 && code < 0x7F) return "\"" + std::string(1, static_cast<char>(code)) + "\"";
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", code);
    return text;
}

// The first character that would leave a segment: an address's own delimiters and escapes, a
// blank, a C0 or C1 control or DEL. The value is UTF-8 text (the parser checked it).
std::string segment_fault(std::string_view segment) {
    if (segment.empty()) return "an empty value cannot go into an address";
    if (segment == "." || segment == "..") return "\"" + std::string(segment) + "\" cannot go into an address";
    for (size_t i = 0; i < segment.size(); ++i) {
        const auto byte = static_cast<unsigned char>(segment[i]);
        unsigned code = byte;
        if (byte >= 0x80) {
            // Of the characters beyond ASCII only U+0080..U+009F, the C1 controls (0xC2 0x80..0x9F),
            // are refused.
            const auto next = i + 1 < segment.size() ? static_cast<unsigned char>(segment[i + 1]) : 0;
            if (byte != 0xC2 || next < 0x80 || next > 0x9F) continue;
            code = next;
        }
        const bool control = code <= 0x20 || (code >= 0x7F && code <= 0x9F);
        const char c = static_cast<char>(byte);
        if (control || c == '/' || c == '?' || c == '#' || c == '%' || c == '\\')
            return "the character " + named(code) + " cannot go into an address";
    }
    return "";
}

}  // namespace

std::string path_value_fault(std::string_view value, PathValue kind) {
    if (kind == PathValue::segment) return segment_fault(value);
    const size_t slash = value.find('/');
    if (slash == std::string_view::npos)
        return "a repository is named owner/name, with one \"/\" between two non-empty parts";
    const std::string owner = segment_fault(value.substr(0, slash));
    if (!owner.empty()) return "the owner: " + owner;
    const std::string name = segment_fault(value.substr(slash + 1));
    return name.empty() ? "" : "the name: " + name;
}
