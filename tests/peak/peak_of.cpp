// peak_of FILE PROGRAM [ARGS...]: runs PROGRAM with the standard streams of this process, writes
// the largest resident size it reached, in KiB, to FILE, and exits as it did (128 + a signal's
// number when one ended it). The program is started by fork, from this small process: a program
// started by posix_spawn or vfork begins its peak at the peak of the process that started it,
// which for a test process holding large answers says more of the test than of the program.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: peak_of FILE PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return 2;
    std::ofstream(argv[1]) << usage.ru_maxrss << "\n";
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}
