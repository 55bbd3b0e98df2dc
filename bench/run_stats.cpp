// run_stats RUNS PROGRAM [ARGS...]: runs the program RUNS times (its output discarded) and
// prints "<median wall milliseconds> <largest peak resident KiB> <failed runs>".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Forks and reaps one child at a time, so that runs do not compete with each other, and folds
// their wall times, peak memory and exit statuses into one line.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: run_stats RUNS PROGRAM [ARGS...]\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<double> times;
    long peak_kib = 0;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            // execv does not search PATH, so PROGRAM must be a path.
            execv(argv[2], argv + 2);
            // Reached only when execv fails; the nonzero status makes the run count as failed.
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        peak_kib = std::max(peak_kib, usage.ru_maxrss);
        // Death by a signal counts too; a failed run's time still enters the median.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    std::sort(times.begin(), times.end());
    // An even count takes the upper middle: 4 runs give index 2, the third smallest.
    std::printf("%.3f %ld %d\n", times[times.size() / 2], peak_kib, failed);
    return 0;
}
