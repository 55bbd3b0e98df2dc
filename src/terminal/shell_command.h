#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

// A command of the user's own (a pager, an editor) run through `/bin/sh -c SCRIPT sh ARGS...`, so
// that values reach it as positional parameters and are never parsed by the shell. It gets the
// signals this program ignores back at their defaults, its environment without VANTLE_TOKEN and
// with `extra_env` ("NAME=value") added. From its start until it has ended, interrupts and quits
// typed at the terminal are left to it: this program waits for it instead of leaving it behind.
class ShellCommand {
public:
    // Starts the command, its standard input from `input` (-1: this program's own). Throws
    // std::runtime_error when it cannot be started.
    ShellCommand(const std::string& script, const std::vector<std::string>& args,
                 const std::vector<std::string>& extra_env = {}, int input = -1);
    ~ShellCommand();
    ShellCommand(const ShellCommand&) = delete;
    ShellCommand& operator=(const ShellCommand&) = delete;

    // Waits for the command's end; its wait status, as waitpid gives it.
    int wait();

private:
    pid_t pid_ = -1;
    int status_ = -1;
    struct sigaction old_int_ {};
    struct sigaction old_quit_ {};
};

// Whether `name` is an executable file in one of the folders of PATH.
bool on_path(const std::string& name);

// The wait status of a shell that could not find or run the command it was given (127, 126).
bool command_not_run(int wait_status);
