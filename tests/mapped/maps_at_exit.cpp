// Linked into a test build of the program, `vantle_mapped`: when the program ends, after `main` has
// returned, the list of what the process has mapped (/proc/self/maps) is copied to `mapped-at-exit`
// in its working directory. A test reads there which libraries a run really loaded, those opened on
// demand included, rather than which the program links.

#include <fcntl.h>
#include <unistd.h>

namespace {

struct MapsAtExit {
    MapsAtExit() = default;
    MapsAtExit(const MapsAtExit&) = delete;
    MapsAtExit& operator=(const MapsAtExit&) = delete;

    // Constructed before `main`, so destroyed after every object the run made, the libraries it
    // opened still mapped (the program never closes one).
    ~MapsAtExit() {
        const int in = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        const int out = open("mapped-at-exit", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        char buffer[65536];
        ssize_t n = 0;
        while (in >= 0 && out >= 0 && (n = read(in, buffer, sizeof buffer)) > 0) {
            if (write(out, buffer, static_cast<size_t>(n)) != n) break;
        }
        if (in >= 0) close(in);
        if (out >= 0) close(out);
    }
};

MapsAtExit maps_at_exit;

}  // namespace
