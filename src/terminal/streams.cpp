/*
 * Writes a block of bytes to standard output or standard error in full, in as many writes as that
 * takes. The progress line is cleared before the first byte; a vanished reader ends the call
 * quietly, while other failures throw.
 */
#include "terminal/streams.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string>

#include "terminal/progress.h"

void write_to_stream(std::string_view data, Stream stream) {
    // A reader that went away must not kill us with SIGPIPE; EPIPE is then swallowed below.
    static const bool sigpipe_ignored = [] { std::signal(SIGPIPE, SIG_IGN); return true; }();
    (void)sigpipe_ignored;
    progress::erase();
    const int fd = stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO;
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EPIPE) return;
            throw std::runtime_error(std::string("cannot write to ") +
                                     (stream == Stream::out ? "standard output" : "standard error"));
        }
        // A write may take only part of the data; the loop goes on with the rest.
        data.remove_prefix(static_cast<size_t>(n));
    }
}
