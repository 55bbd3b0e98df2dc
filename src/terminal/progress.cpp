#include "terminal/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string_view>

namespace progress {

namespace {

using Clock = std::chrono::steady_clock;

struct State {
    bool started = false;
    Clock::time_point since;
};

State& state() {
    static State current;
    return current;
}

// Read by the signal handler, so a plain flag of its own.
volatile std::sig_atomic_t line_shown = 0;

constexpr std::string_view kErase = "\r\x1b[K";

void write_all(std::string_view text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) return;  // progress is a courtesy: a failed write is no reason to stop
        done += static_cast<size_t>(n);
    }
}

// An interrupted listing leaves no half line behind: the line is erased, then the signal takes
// its ordinary course (the handler is reset before it is raised again).
void erase_and_end(int signal_number) {
    if (line_shown != 0) {
        if (::write(STDERR_FILENO, kErase.data(), kErase.size()) < 0) {
        }
    }
    std::raise(signal_number);
}

void erase_on_interruption() {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction handler {};
        handler.sa_handler = erase_and_end;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESETHAND;
        sigaction(signal_number, &handler, nullptr);
    }
}

bool terminal_wants_progress() {
    if (isatty(STDERR_FILENO) != 1) return false;
    const char* term = std::getenv("TERM");
    return term == nullptr || std::string_view(term) != "dumb";
}

// The text cut to one column less than the terminal is wide: a line that reaches the last column
// wraps on some terminals, and "\r" would then no longer return to its start. The texts are the
// program's own, in ASCII, so a byte is a column.
std::string_view fitted(std::string_view text) {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return text;
    const size_t room = size.ws_col - 1u;
    return text.size() <= room ? text : text.substr(0, room);
}

void write_line(std::string_view text) {
    std::string line = "\r";
    line += fitted(text);
    line += "\x1b[K";
    // Marked before it is written: a signal that comes as the line appears must find it to erase.
    line_shown = 1;
    write_all(line);
}

}  // namespace

void start() {
    State& s = state();
    s.started = terminal_wants_progress();
    s.since = Clock::now();
    if (s.started) erase_on_interruption();
}

void show(const std::string& text) {
    const State& s = state();
    if (!s.started || Clock::now() - s.since < std::chrono::milliseconds(500)) return;
    write_line(text);
}

void notice(const std::string& text) {
    if (!state().started) return;
    write_line(text);
}

void erase() {
    if (line_shown == 0) return;
    line_shown = 0;
    write_all(kErase);
}

}  // namespace progress
