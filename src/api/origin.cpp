/*
 * Reduces an address to a comparable scheme, host and port, and uses that to decide whether a
 * redirect stays where the read was sent.
 */
#include "api/origin.h"

#include <cctype>

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::optional<Origin> origin_of(std::string_view address) {
    const size_t mark = address.find("://");
    if (mark == std::string_view::npos) return std::nullopt;
    Origin origin;
    origin.scheme = lower(address.substr(0, mark));
    if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
    std::string_view authority = address.substr(mark + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // The last '@' ends the user part, so "user@x@host" yields "host".
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    // A bracketed host runs through its ']', as its own colons are no port mark. A missing ']'
    // makes npos + 1 wrap to 0; an empty host before a colon gives 0 too.
    const size_t host_end = authority.starts_with('[') ? authority.find(']') + 1 : authority.find(':');
    if (host_end == 0) return std::nullopt;  // an unclosed bracket
    origin.host = lower(authority.substr(0, host_end));
    if (origin.host.empty()) return std::nullopt;
    std::string_view port = host_end < authority.size() ? authority.substr(host_end) : std::string_view();
    origin.port = origin.scheme == "https" ? 443 : 80;
    if (port.empty()) return origin;
    if (port.front() != ':') return std::nullopt;
    port.remove_prefix(1);
    if (port.empty()) return origin;
    // Five digits at most keep the sum below 100000, so it cannot overflow before the range check.
    if (port.size() > 5) return std::nullopt;
    int number = 0;
    for (const char c : port) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > 65535) return std::nullopt;
    origin.port = number;
    return origin;
}

bool may_follow(std::string_view from, std::string_view to) {
    const std::optional<Origin> a = origin_of(from);
    const std::optional<Origin> b = origin_of(to);
    if (!a || !b || a->host != b->host) return false;
    if (a->scheme == b->scheme) return a->port == b->port;
    return a->scheme == "http" && b->scheme == "https";
}
