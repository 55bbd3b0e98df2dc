/*
 * Runs the installed program under a pseudo-terminal and collects what it prints there, in two
 * ways: through the script tool and a shell, or by forking onto a terminal the test itself holds.
 * The second way lets a callback type or send a signal while output is gathered, then reports the
 * wait status and the terminal's echo setting.
 */
#include "terminal.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <csignal>
#include <cstdio>

std::string run_on_terminal(const Sandbox& sandbox, const std::string& args, const std::string& before,
                            const std::string& env) {
    // Two shells read this: popen's takes off the single quotes, then the one script starts splits
    // the words, so args may hold several arguments.
    const std::string command = before + "env -i HOME=" + sandbox.home().string() + " PATH=/usr/bin:/bin LANG=C.UTF-8 " +
                                env + " " + (sandbox.prefix() / "bin" / "vantle").string() + " " + args;
    FILE* pipe = popen(("script -qec '" + command + "' /dev/null").c_str(), "r");
    if (pipe == nullptr) return "";
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string without_carriage_returns_of_line_ends(std::string shown) {
    // The search resumes at the line feed just written, so one carriage return goes per line end:
    // "a\r\r\n" becomes "a\r\n".
    for (size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at)) shown.replace(at, 2, "\n");
    return shown;
}

TerminalRun run_on_own_terminal(const Sandbox& sandbox, const std::vector<std::string>& args,
                                const std::string& wait_for, const std::function<void(int master, int pid)>& then) {
    TerminalRun run;
    const std::string binary = (sandbox.prefix() / "bin" / "vantle").string();
    const std::string home = "HOME=" + sandbox.home().string();
    std::vector<const char*> argv = {binary.c_str()};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    std::vector<const char*> envp = {home.c_str(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8", nullptr};
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
    const pid_t pid = fork();
    if (pid == 0) {
        close(master);
        if (login_tty(slave) != 0) _exit(126);
        execve(binary.c_str(), const_cast<char* const*>(argv.data()), const_cast<char* const*>(envp.data()));
        // execve returns only on failure; _exit then ends the child without flushing stdio buffers
        // copied from the test.
        _exit(127);
    }
    // The test keeps the terminal's slave side open: its settings can be read after the program ends.
    bool acted = false;
    // Searching all text so far finds wait_for even when two reads split it; carriage returns are
    // still in the text here.
    const auto act_when_due = [&] {
        if (!acted && run.shown.find(wait_for) != std::string::npos) {
            acted = true;
            then(master, pid);
        }
    };
    act_when_due();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);  // a guard against a hang
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 50) > 0) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) run.shown.append(buffer, static_cast<size_t>(n));
            act_when_due();
            continue;
        }
        if (ended) break;  // gone, and nothing more to read
        // An exit seen here does not end the loop: another poll must first come back empty, so
        // output written just before the exit is still read.
        ended = waitpid(pid, &run.wait_status, WNOHANG) == pid;
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &run.wait_status, 0);
    }
    termios settings{};
    run.echo_on_after = tcgetattr(slave, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    close(master);
    close(slave);
    run.shown = without_carriage_returns_of_line_ends(run.shown);
    return run;
}
