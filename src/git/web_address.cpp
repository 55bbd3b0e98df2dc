/*
 * Matches an address against the service's web host and takes the repository or item out of its
 * path. Host and port are cut out and lowercased first, so case doesn't matter there, while owner
 * and repository keep theirs. The path is then split at slashes and accepted only with the exact
 * number of segments. Whatever doesn't fit yields no answer rather than an error.
 */
#include "git/web_address.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "https://Host:8443/x" -> "host:8443"; the empty text when it is no web address.
std::string host_port_of(const std::string& web) {
    const size_t scheme = web.find("://");
    if (scheme == std::string::npos) return "";
    const std::string rest = web.substr(scheme + 3);
    std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    // User information is dropped up to the last '@', so user@host:8443 leaves host:8443.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    return lower(authority);
}

std::string host_of(const std::string& host_port) {
    // A bracketed IPv6 address holds colons of its own: [::1]:8443 gives [::1].
    if (host_port.starts_with('[')) return host_port.substr(0, host_port.find(']') + 1);
    return host_port.substr(0, host_port.find(':'));
}

// Empty segments are kept, so that callers can refuse them: "a//b" gives a, an empty text and b,
// and an empty path gives one empty segment.
std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

std::string without_suffix(std::string text, const std::string& suffix) {
    // A text that is nothing but the suffix stays whole, and one suffix at most goes.
    if (text.size() > suffix.size() && text.ends_with(suffix)) text.resize(text.size() - suffix.size());
    return text;
}

// "owner/repo(.git)(/)": exactly two non-empty segments.
std::optional<RepositoryName> two_segments(std::string path) {
    path = without_suffix(path, "/");
    const std::vector<std::string> parts = segments(path);
    if (parts.size() != 2 || parts[0].empty()) return std::nullopt;
    std::string repo = parts[1];
    // A repository called just ".git" comes out empty here and is refused below.
    if (repo.ends_with(".git")) repo.resize(repo.size() - 4);
    if (repo.empty()) return std::nullopt;
    return RepositoryName{parts[0], repo};
}

// The path of an address of scheme://authority/path whose scheme is among `schemes`, when its host
// (and, for the web schemes, its port) is `web`'s.
std::optional<std::string> path_on(const std::string& address, const std::string& web,
                                   const std::vector<std::string>& schemes, bool same_port) {
    const size_t scheme_end = address.find("://");
    if (scheme_end == std::string::npos) return std::nullopt;
    const std::string scheme = lower(address.substr(0, scheme_end));
    if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) return std::nullopt;
    const std::string authority = host_port_of(address);
    const std::string wanted = host_port_of(web);
    if (wanted.empty()) return std::nullopt;
    if (same_port ? authority != wanted : host_of(authority) != host_of(wanted)) return std::nullopt;
    const std::string rest = address.substr(scheme_end + 3);
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) return std::nullopt;
    return rest.substr(slash + 1);
}

}  // namespace

bool looks_like_web_address(const std::string& text) {
    const std::string start = lower(text.substr(0, 8));
    return start.starts_with("http://") || start.starts_with("https://");
}

std::optional<RepositoryName> repository_of_remote(const std::string& address, const std::string& web) {
    // Once scheme and host fit, the path alone decides; the forms below aren't tried.
    if (auto path = path_on(address, web, {"http", "https"}, true)) return two_segments(*path);
    if (auto path = path_on(address, web, {"ssh", "git+ssh"}, false)) return two_segments(*path);
    // scp-like: [user@]host:owner/repo, no "://" and no slash before the colon.
    const size_t colon = address.find(':');
    if (colon == std::string::npos || address.find("://") != std::string::npos) return std::nullopt;
    std::string host = address.substr(0, colon);
    // A slash before the colon marks a local path, such as ./a:b.
    if (host.find('/') != std::string::npos) return std::nullopt;
    const size_t at = host.rfind('@');
    if (at != std::string::npos) host = host.substr(at + 1);
    const std::string wanted = host_of(host_port_of(web));
    if (wanted.empty() || lower(host) != wanted) return std::nullopt;
    return two_segments(address.substr(colon + 1));
}

std::optional<ItemAddress> item_of_web_address(const std::string& address, const std::string& web) {
    // The query and fragment go first, so that slashes in them don't count as segments.
    const std::string plain = address.substr(0, address.find_first_of("?#"));
    const auto path = path_on(plain, web, {"http", "https"}, true);
    if (!path) return std::nullopt;
    const std::vector<std::string> parts = segments(without_suffix(*path, "/"));
    // The last segment passes as text, with no check that it is a number.
    if (parts.size() != 4 || parts[0].empty() || parts[1].empty() || parts[3].empty()) return std::nullopt;
    if (parts[2] != "issues" && parts[2] != "pulls") return std::nullopt;
    return ItemAddress{{parts[0], parts[1]}, parts[2], parts[3]};
}
