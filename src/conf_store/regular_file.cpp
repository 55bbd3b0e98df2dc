#include "conf_store/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(int err) { throw std::runtime_error(std::strerror(err)); }

std::string size_text(size_t bytes) {
    if (bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % (size_t{1} << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

void check_kind(const struct stat& st, size_t limit) {
    if (S_ISDIR(st.st_mode)) throw std::runtime_error("it is a directory, not a file");
    if (!S_ISREG(st.st_mode)) throw std::runtime_error("not a regular file");
    if (static_cast<unsigned long long>(st.st_size) > limit) throw std::runtime_error("larger than " + size_text(limit));
}

bool absent(int err) { return err == ENOENT || err == ENOTDIR; }

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads at most limit + 1 bytes: a file that grew past its size, or one that tells no true size
// (as files under /proc do), is still caught by the bound.
std::string read_bounded(int fd, size_t limit) {
    std::string text;
    char buffer[65536];
    while (text.size() <= limit) {
        const size_t wanted = std::min(sizeof buffer, limit + 1 - text.size());
        const ssize_t n = ::read(fd, buffer, wanted);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        if (n == 0) return text;
        text.append(buffer, static_cast<size_t>(n));
    }
    throw std::runtime_error("larger than " + size_text(limit));
}

}  // namespace

std::optional<std::string> read_regular_file(const std::filesystem::path& path, size_t limit) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (absent(errno)) return std::nullopt;
        fail(errno);
    }
    // Checked before opening too: opening some devices already does something.
    check_kind(st, limit);
    // Without blocking, in case the path was swapped for a FIFO or a terminal in the meantime;
    // what was opened is checked again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (absent(errno)) return std::nullopt;
        fail(errno);
    }
    const Descriptor file(fd);
    if (::fstat(file.get(), &st) != 0) fail(errno);
    check_kind(st, limit);
    return read_bounded(file.get(), limit);
}
