/*
 * Runs a script through /bin/sh and reports how it ended, with helpers that search PATH and
 * recognise the shell's failure statuses. The constructor builds arguments and environment,
 * ignores SIGINT and SIGQUIT in this process and starts the child; wait() reaps it and puts the
 * old signal actions back, and the destructor calls wait() too. Those actions are process-wide, so
 * the lifetimes of two commands must nest: if the first ended before the second, the second would
 * restore "ignore" for good.
 */
#include "terminal/shell_command.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace {

// This program's environment as the command gets it: the token stays behind.
std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (text.starts_with("VANTLE_TOKEN=")) continue;
        entries.emplace_back(text);
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

// The pointers aim into `texts`, which must outlive the list and stay unchanged. The closing null
// marks the end of the array for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (std::string& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// Signals this program ignores or leaves to its child; the child starts with them at their defaults.
sigset_t defaults_for_child() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT}) sigaddset(&set, signal);
    return set;
}

}  // namespace

ShellCommand::ShellCommand(const std::string& script, const std::vector<std::string>& args,
                           const std::vector<std::string>& extra_env, int input) {
    // The second "sh" becomes $0, so the first of `args` is $1.
    std::vector<std::string> argv_texts = {"sh", "-c", script, "sh"};
    argv_texts.insert(argv_texts.end(), args.begin(), args.end());
    std::vector<std::string> env_texts = child_environment(extra_env);
    std::vector<char*> argv = pointers(argv_texts);
    std::vector<char*> envp = pointers(env_texts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate has no close-on-exec flag, so the child keeps it even if `input` was opened
    // with one.
    if (input >= 0 && input != STDIN_FILENO) posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    const sigset_t defaults = defaults_for_child();
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // Ignored before the spawn, so that no Ctrl-C can end this process just after the child
    // starts. An ignored signal stays ignored across exec, which is why the attributes reset it
    // for the child.
    sigaction(SIGINT, &ignore, &old_int_);
    sigaction(SIGQUIT, &ignore, &old_quit_);
    const int failed = posix_spawn(&pid_, "/bin/sh", &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself, so the message uses `failed` and not errno.
    if (failed != 0) {
        pid_ = -1;
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGQUIT, &old_quit_, nullptr);
        throw std::runtime_error(std::string("cannot start /bin/sh: ") + std::strerror(failed));
    }
}

ShellCommand::~ShellCommand() { wait(); }

int ShellCommand::wait() {
    // After the first wait pid_ is -1 and the stored status is returned, so the destructor neither
    // reaps twice nor restores the signal actions again.
    if (pid_ < 0) return status_;
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
    return status_;
}

bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr || name.empty() || name.find('/') != std::string::npos) return false;
    std::string_view folders(path);
    while (true) {
        const size_t end = folders.find(':');
        std::string folder(folders.substr(0, end));
        // An empty entry, as in "/bin::/usr/bin", stands for the current folder.
        if (folder.empty()) folder = ".";
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
        if (end == std::string_view::npos) return false;
        folders.remove_prefix(end + 1);
    }
}

bool command_not_run(int wait_status) {
    return WIFEXITED(wait_status) && (WEXITSTATUS(wait_status) == 127 || WEXITSTATUS(wait_status) == 126);
}
