#include "terminal/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace {

bool is_closed(int fd) { return fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

// Opens /dev/null on `fd`, which is closed: open takes the lowest free number, and every lower
// standard descriptor is open by then.
void fill(int fd) {
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        ::close(opened);
    }
}

}  // namespace

StandardStreams open_standard_streams() {
    StandardStreams streams;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (!is_closed(fd)) continue;
        if (fd == STDOUT_FILENO) streams.out_closed = true;
        fill(fd);
    }
    return streams;
}
