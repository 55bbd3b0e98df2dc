/*
 * Starts git as a child process and collects its exit status and both output streams. The caller's
 * entries are merged with fixed ones into a new environment, git is spawned from PATH with its
 * output on two pipes, the pipes are read to their ends, and only then is the child waited for.
 * That order matters: a child blocked on a full pipe would never exit, so waiting first could
 * hang.
 */
#include "git/git_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "exception.h"

extern char** environ;

namespace {

// Entries that keep git from waiting on a person or reaching past a repository address.
const std::vector<std::string> kQuietGit = {"GIT_TERMINAL_PROMPT=0", "GIT_ALLOW_PROTOCOL=https:http:ssh:git:file",
                                            "GCM_INTERACTIVE=never"};

// A transfer that stalls ends instead of hanging, unless the user set git's own bound.
const std::vector<std::string> kStallBound = {"GIT_HTTP_LOW_SPEED_LIMIT=1000", "GIT_HTTP_LOW_SPEED_TIME=60"};

std::string name_of(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// Inherited entries come first, minus those whose name is being set, then the added ones. The
// stall bounds join only where the program's own environment lacks them.
std::vector<std::string> environment_with(const std::vector<std::string>& env) {
    std::vector<std::string> added = kQuietGit;
    for (const std::string& bound : kStallBound)
        if (std::getenv(name_of(bound).c_str()) == nullptr) added.push_back(bound);
    added.insert(added.end(), env.begin(), env.end());
    std::vector<std::string> out;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const std::string& add : added) replaced = replaced || name_of(add) == name_of(text);
        if (!replaced) out.push_back(text);
    }
    out.insert(out.end(), added.begin(), added.end());
    return out;
}

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        // Close-on-exec keeps the original descriptors out of git; the dup2 copies made for its
        // standard streams don't carry the flag.
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
        read = fds[0];
        write = fds[1];
    }
};

// Reads both pipes to their ends, keeping at most kMaxOutput bytes of each.
void drain(int out_fd, int err_fd, GitRun& run) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* into[2] = {&run.out, &run.err};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        // Both pipes are polled together, since git may fill one while the other is silent. A
        // descriptor set to -1 is skipped by poll.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            // Bytes past the cap are read and dropped so that git can go on writing: with
            // 1,048,000 bytes held, room is 576, and a read of 4096 adds 576.
            const size_t room = kMaxOutput - std::min(kMaxOutput, into[i]->size());
            into[i]->append(buffer, std::min(room, static_cast<size_t>(n)));
        }
    }
}

}  // namespace

GitRun run_git(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> argv_text = {"git"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into argv_text, which must stay unchanged until the spawn.
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = environment_with(env);
    std::vector<char*> envp;
    for (std::string& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);

    Pipe out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, "git", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Without closing the parent's write ends, the reads would never reach end of file.
    close(out.write);
    close(err.write);
    if (failed != 0) {
        close(out.read);
        close(err.read);
        throw BaseCustomException("git cannot be run (" + std::string(std::strerror(failed)) +
                                  "): install git and put it on PATH");
    }
    GitRun run;
    drain(out.read, err.read, run);
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    // SIGKILL, signal 9, gives 137.
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return run;
}
