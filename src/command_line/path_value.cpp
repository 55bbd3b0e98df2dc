#include "command_line/path_value.h"

#include <algorithm>
#include <cstdio>

#include "text/percent.h"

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
    // A service that drops a segment's ";" parameters before it resolves "." and ".." reads "..;x" as "..".
    const std::string_view bare = segment.substr(0, segment.find(';'));
    if (bare == "." || bare == "..") return "\"" + std::string(segment) + "\" cannot go into an address";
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

// Whether a query key, decoded, is one a service takes for access_token.
bool names_token(const std::string& key) { return key_as_read(key) == "access_token"; }

// Why a segment of an API path could leave the API's address once a service has decoded it and
// dropped its ";" parameters (in either order): an escaped "/" or "\", or "." or ".."; empty when
// it cannot.
std::string api_segment_fault(std::string_view segment) {
    const std::string decoded = percent_decoded(segment);
    if (decoded.find_first_of("/\\") != std::string::npos) return "an API path holds no escaped \"/\" or \"\\\"";
    const std::string_view bare = std::string_view(decoded).substr(0, decoded.find(';'));
    if (bare == "." || bare == "..") return "an API path holds no \".\" or \"..\" segment: it would leave the API's address";
    return "";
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
    if (path.size() < value.size()) {
        for (const std::string& key : query_keys(value.substr(path.size() + 1)))
            if (names_token(key)) return "the token takes its own place: no access_token in an API path";
    }
    while (true) {
        const size_t slash = segments.find('/');
        const std::string_view segment = segments.substr(0, slash);
        if (segment.empty()) return "an API path holds no empty segment (\"//\"): it would leave the API's address";
        const std::string fault = api_segment_fault(segment);
        if (!fault.empty() || slash == std::string_view::npos) return fault;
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
