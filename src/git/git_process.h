#pragma once

#include <string>
#include <vector>

// Git run as a child process, without a shell: the arguments reach it as they are, in a vector.
struct GitRun {
    int status = -1;  // the exit status; 128 + the signal when a signal ended it
    std::string out;  // standard output, its first kMaxOutput bytes
    std::string err;  // standard error, its first kMaxOutput bytes
    bool ok() const { return status == 0; }
};

inline constexpr size_t kMaxOutput = 1 << 20;

// Runs `git args...` in the current folder with standard input on /dev/null. `env` adds or
// replaces entries ("NAME=value") of the program's environment; git never prompts on the terminal
// and speaks only the protocols of a repository address (https, http, ssh, git, file); an HTTP
// transfer slower than 1000 bytes a second for a minute ends, unless the environment says otherwise.
// Git missing: a failure that says so.
GitRun run_git(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
