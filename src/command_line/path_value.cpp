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

bool lower_equal(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if ((text[i] >= 'A' && text[i] <= 'Z' ? text[i] + ('a' - 'A') : text[i]) != lower[i]) return false;
    return true;
}

// A path below the API's base address, with an optional query: it is appended to the base after
// one "/", so it stays at the base's origin and below its path as long as it holds no scheme, no
// empty, "." or ".." segment (nor one a service would decode into them), no backslash and only
// printable ASCII. The token goes with it: anything doubtful is refused.
std::string api_path_fault(std::string_view value) {
    const std::string_view path = value.substr(0, value.find('?'));
    std::string_view segments = path.starts_with('/') ? path.substr(1) : path;
    if (segments.empty()) return "an API path names an endpoint below the API's address, such as user/repos";
    for (const char c : value) {
        const auto code = static_cast<unsigned char>(c);
        if (code <= 0x20 || code >= 0x7F || c == '\\' || c == '#')
            return "the character " + named(code) + " cannot go into an API path";
    }
    if (path.find(':') != std::string_view::npos) return "an API path is relative to the API's address: no scheme";
    const std::string_view query = value.substr(path.size());
    if (query.find("?access_token=") != std::string_view::npos || query.find("&access_token=") != std::string_view::npos)
        return "the token takes its own place: no access_token in an API path";
    while (true) {
        const size_t slash = segments.find('/');
        const std::string_view segment = segments.substr(0, slash);
        if (segment.empty()) return "an API path holds no empty segment (\"//\"): it would leave the API's address";
        std::string decoded;  // %2e and %2f as a service may decode them
        for (size_t i = 0; i < segment.size(); ++i) {
            const std::string_view escape = segment.substr(i, 3);
            if (lower_equal(escape, "%2e")) decoded += '.', i += 2;
            else if (lower_equal(escape, "%2f") || lower_equal(escape, "%5c")) return "an API path holds no escaped \"/\" or \"\\\"";
            else decoded += segment[i];
        }
        if (decoded == "." || decoded == "..") return "an API path holds no \".\" or \"..\" segment: it would leave the API's address";
        if (slash == std::string_view::npos) return "";
        segments.remove_prefix(slash + 1);
    }
}

}  // namespace

std::string path_value_fault(std::string_view value, PathValue kind) {
    if (kind == PathValue::segment) return segment_fault(value);
    if (kind == PathValue::api_path) return api_path_fault(value);
    const size_t slash = value.find('/');
    if (slash == std::string_view::npos)
        return "a repository is named owner/name, with one \"/\" between two non-empty parts";
    const std::string owner = segment_fault(value.substr(0, slash));
    if (!owner.empty()) return "the owner: " + owner;
    const std::string name = segment_fault(value.substr(slash + 1));
    return name.empty() ? "" : "the name: " + name;
}
