#include "terminal/echo_off.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Read by the signal handler: the settings to restore, and whether they are to be restored.
termios saved_settings{};
volatile std::sig_atomic_t echo_is_off = 0;
struct sigaction previous_actions[sizeof kSignals / sizeof kSignals[0]];

void restore_settings() {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    if (::write(STDERR_FILENO, "\n", 1) < 0) {
    }
}

void restore_actions() {
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) sigaction(kSignals[i], &previous_actions[i], nullptr);
}

// Restores the terminal, then lets the signal take its ordinary course (the handler is reset
// before the signal is raised again).
void restore_and_end(int signal_number) {
    if (echo_is_off != 0) {
        echo_is_off = 0;
        restore_settings();
    }
    std::raise(signal_number);
}

}  // namespace

EchoOff::EchoOff() {
    if (isatty(STDIN_FILENO) != 1 || tcgetattr(STDIN_FILENO, &saved_settings) != 0) return;
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        struct sigaction handler {};
        handler.sa_handler = restore_and_end;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESETHAND;
        sigaction(kSignals[i], nullptr, &previous_actions[i]);
        // A signal the program was started to ignore stays ignored.
        if (previous_actions[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &handler, nullptr);
    }
    termios hidden = saved_settings;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    echo_is_off = 1;
    // Typed ahead of the prompt would be shown already: it is dropped.
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden) == 0;
    if (!active_) {
        echo_is_off = 0;
        restore_actions();
    }
}

EchoOff::~EchoOff() {
    if (!active_) return;
    echo_is_off = 0;
    restore_settings();
    restore_actions();
}
