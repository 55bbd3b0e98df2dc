/*
 * Keeps one status line on standard error that overwrites itself. start must run first: it notes
 * the time and whether a terminal is there, and without one show and notice write nothing. erase
 * wipes the line only if something was shown.
 */
#include "utils/progress.h"

#include <unistd.h>

#include <chrono>

namespace progress {

namespace {

using Clock = std::chrono::steady_clock;

struct State {
    bool started = false;
    bool shown = false;
    Clock::time_point since;
};

State& state() {
    static State current;
    return current;
}

void write_all(const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) return;  // progress is a courtesy: a failed write is no reason to stop
        done += static_cast<size_t>(n);
    }
}

}  // namespace

void start() {
    State& s = state();
    s.started = isatty(STDERR_FILENO) == 1;
    s.since = Clock::now();
}

void show(const std::string& text) {
    State& s = state();
    if (!s.started || Clock::now() - s.since < std::chrono::milliseconds(500)) return;
    // Returning to the line start and clearing to its end keeps a longer earlier text from leaving
    // its tail behind.
    write_all("\r" + text + "\x1b[K");
    s.shown = true;
}

void notice(const std::string& text) {
    State& s = state();
    if (!s.started) return;
    write_all("\r" + text + "\x1b[K");
    s.shown = true;
}

void erase() {
    State& s = state();
    if (!s.shown) return;
    s.shown = false;
    write_all("\r\x1b[K");
}

}  // namespace progress
