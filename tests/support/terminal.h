#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sandbox.h"

// Runs the installed program under a pseudo-terminal (script), both streams going to it, and gives
// what the terminal received. `before` runs first on the same terminal (say, "stty cols 12; "),
// `env` adds to the program's environment (HOME, PATH and LANG).
std::string run_on_terminal(const Sandbox& sandbox, const std::string& args, const std::string& before = "",
                            const std::string& env = "");

// A terminal turns each line feed into a carriage return and a line feed: this turns them back.
std::string without_carriage_returns_of_line_ends(std::string shown);

// How a run on a pseudo-terminal of its own ended.
struct TerminalRun {
    std::string shown;          // what the terminal received, line ends turned back
    int wait_status = -1;       // as waitpid gives it
    bool echo_on_after = false;  // the terminal shows what is typed again once the program is gone
};

// Runs the installed program with `args` on a pseudo-terminal of its own (standard input, output
// and error, and its controlling terminal), with only HOME, PATH and LANG in its environment. Once
// the terminal shows `wait_for` (at once when it is empty), `then` gets the terminal's master side
// and the program's pid: to type (write to the master) or to send a signal.
TerminalRun run_on_own_terminal(const Sandbox& sandbox, const std::vector<std::string>& args,
                                const std::string& wait_for, const std::function<void(int master, int pid)>& then);
