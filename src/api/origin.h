#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where an address points: its scheme, host and port. A redirect of a read is followed only
// within one origin, so that the profile's header fields and the token never reach another host.
struct Origin {
    std::string scheme;  // "http" or "https"
    std::string host;    // lower case; an IPv6 address keeps its brackets
    int port = 0;        // the scheme's own port when the address names none
};

// None for an address that is not absolute http or https, or whose port is not a number.
std::optional<Origin> origin_of(std::string_view address);

// Whether a read sent to `from` may follow a redirect to `to`: the same origin, or the same host
// moving from http to https. Never from https to http, never to another host or port.
bool may_follow(std::string_view from, std::string_view to);
