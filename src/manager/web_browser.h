#pragma once

#include <string>

// Whether this session can show a browser: a display (DISPLAY or WAYLAND_DISPLAY) and not a
// session from afar (SSH_CONNECTION and SSH_TTY unset).
bool browser_at_hand();

// Whether `address` is an http(s) address on the host (and port) of `web_url`, in a form a
// program may be handed as one argument: printable ASCII, no user part.
bool on_web_host(const std::string& address, const std::string& web_url);

// Opens `address` with BROWSER, else xdg-open, run without a shell with the address as its one
// argument, and waits for it; false when it could not be started or did not end with status 0.
bool open_in_browser(const std::string& address);
