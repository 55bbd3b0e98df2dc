/*
 * Decides whether a browser can be used, whether an address belongs to a known web host, and
 * starts the browser. The functions do not call one another: open_in_browser runs with the address
 * it is given, so the host check is left to its caller.
 */
#include "manager/web_browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

extern char** environ;

namespace {

// A variable set to the empty string counts as unset.
bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// The scheme and authority of an http(s) address in lower case ("https://gitee.com"), or none.
std::optional<std::string> origin_of(const std::string& address) {
    std::string lower = address;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The number is the length of the scheme prefix, and also where the authority starts;
    // searching from there skips the slashes of "://".
    const size_t scheme_end = lower.starts_with("https://") ? 8 : lower.starts_with("http://") ? 7 : 0;
    if (scheme_end == 0) return std::nullopt;
    const size_t end = lower.find_first_of("/?#", scheme_end);
    const std::string origin = lower.substr(0, end);
    if (origin.size() == scheme_end || origin.find('@') != std::string::npos) return std::nullopt;
    return origin;
}

}  // namespace

bool browser_at_hand() {
    return (set("DISPLAY") || set("WAYLAND_DISPLAY")) && !set("SSH_CONNECTION") && !set("SSH_TTY");
}

bool on_web_host(const std::string& address, const std::string& web_url) {
    if (!std::all_of(address.begin(), address.end(), [](char c) { return c > 0x20 && c < 0x7F; })) return false;
    const std::optional<std::string> origin = origin_of(address);
    // Origins are compared as text, so a port written out as 443 differs from no port. If web_url
    // itself has no origin, nothing matches.
    return origin && origin == origin_of(web_url);
}

bool open_in_browser(const std::string& address) {
    const char* browser = std::getenv("BROWSER");
    const std::string program = browser != nullptr && browser[0] != '\0' ? browser : "xdg-open";
    std::string argument = address;
    char* argv[] = {const_cast<char*>(program.c_str()), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns its error number, with 0 for success.
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    // A signal may interrupt the wait, so EINTR waits again; any other error gives up.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
