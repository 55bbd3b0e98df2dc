#pragma once

// While an EchoOff lives, what is typed on the terminal at standard input is not shown: for a
// secret. The terminal's settings come back when it ends, and when the program is ended by SIGINT
// (Ctrl-C), SIGTERM, SIGHUP or SIGQUIT meanwhile; the line feed the terminal did not show is then
// written to standard error, so that what follows starts on a line of its own. Without a terminal
// at standard input it does nothing.
class EchoOff {
public:
    EchoOff();
    ~EchoOff();
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

    // Whether echo was turned off (standard input is a terminal).
    bool active() const { return active_; }

private:
    bool active_ = false;
};
