/*
 * Replaces files whole and manages the modes of the folders around them. write_file_atomically
 * first has write_target settle which file is really meant, then fills a temporary file beside it,
 * flushes it and renames it over the target. Until the rename, each failure removes the temporary
 * file and leaves the target as it was. Failures are thrown with the path and the system's reason.
 */
#include "conf_store/atomic_file.h"

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes the error number as an argument because any system call made on the way here could
// overwrite errno.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int err) {
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(err));
}

// write may take fewer bytes than asked: if 4 of 10 are taken, data moves on by 4 and the loop
// asks for the other 6. A call interrupted before writing anything is simply repeated.
void write_all(int fd, const std::string& content, const std::filesystem::path& tmp) {
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write", tmp, errno);
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
}

// Holds back the signals that end a run from a terminal or a session while a temporary file
// exists, so that the file is renamed into place or removed first; a signal that came meanwhile
// acts when the guard ends.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, sig);
        // The previous mask is saved so that the destructor restores exactly that; a signal the
        // caller had already blocked stays blocked. The mask belongs to the calling thread alone.
        pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

// Flushes the folder entry, so that the rename itself outlasts a crash. Errors are passed over
// because the new file is already in place by then.
void sync_directory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void create_directories_with_mode(const std::filesystem::path& dir, mode_t mode) {
    if (dir.empty()) return;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) throw std::runtime_error("cannot create directory " + dir.string() + ": a file is in the way");
        return;
    }
    // Parents come first, since mkdir makes a single level. For "a/b" the calls go to "a" and then
    // to the empty path, where the recursion ends; an absolute path ends at the first folder that
    // exists.
    create_directories_with_mode(dir.parent_path(), mode);
    if (::mkdir(dir.c_str(), mode) != 0) {
        // Another process may have made the entry since the stat above; it is accepted and its
        // mode is left alone.
        if (errno != EEXIST) fail("cannot create directory", dir, errno);
        return;
    }
    // The umask narrows what mkdir gives; a folder made here has `mode` whatever the umask.
    if (::chmod(dir.c_str(), mode) != 0) fail("cannot set the permissions of", dir, errno);
}

void restrict_mode(const std::filesystem::path& path, mode_t allowed) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
    // With allowed 0600, a file of mode 0644 has 0044 outside it and becomes 0600, while one of
    // 0400 is left alone: rights are only taken away, never added.
    if ((st.st_mode & 0777 & ~allowed) != 0) ::chmod(path.c_str(), st.st_mode & 07777 & allowed);
}

namespace {

[[noreturn]] void refuse(const std::filesystem::path& path, const std::string& why) {
    throw std::runtime_error("cannot write " + path.string() + ": " + why + "; nothing was changed");
}

// The end of a chain of symbolic links: the first path that is no link, or holds nothing yet.
std::filesystem::path end_of_links(const std::filesystem::path& link) {
    std::filesystem::path at = link;
    // The bound ends a loop of links, such as two that name each other, which is then refused with
    // the ELOOP text.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec) refuse(link, "its symbolic link cannot be read: " + ec.message());
        // A relative link counts from the folder that holds it, not from the working directory:
        // /a/conf linking to ../b/conf gives /a/../b/conf.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    refuse(link, std::strerror(ELOOP));
}

bool writable_folder(const std::filesystem::path& dir) {
    struct stat st {};
    // AT_EACCESS checks with the effective user and group, the ones that creating the file will be
    // judged by; plain access would use the real ones.
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

std::filesystem::path write_target(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return path;  // created in place; a failure is reported then
    if (!S_ISLNK(st.st_mode)) {
        if (!S_ISREG(st.st_mode)) refuse(path, "not a regular file");
        return path;
    }
    const std::filesystem::path target = end_of_links(path);
    const std::string named = "it is a symbolic link to " + target.lexically_normal().string();
    if (::lstat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) refuse(path, named + ", which is not a regular file");
        return target;
    }
    // Only ENOENT means that the link names nothing yet; after any other error the target's kind
    // is unknown, so it is refused.
    if (errno != ENOENT) refuse(path, named + ": " + std::strerror(errno));
    if (!writable_folder(target.parent_path()))
        refuse(path, named + ", in a folder that does not exist or cannot be written");
    return target;
}

void write_file_atomically(const std::filesystem::path& link_or_path, const std::string& content, mode_t mode) {
    const std::filesystem::path path = write_target(link_or_path);
    // Taken before the temporary file exists and released on return or throw, after the file has
    // been renamed or removed.
    const SignalsHeld held;
    // The temporary file shares the target's folder because rename cannot cross file systems. For
    // conf.yaml the pattern is .conf.yaml.XXXXXX, and mkstemp writes the chosen name back into
    // this string, which is why it is not const.
    std::string tmp_name = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmp_name.data());
    if (fd < 0) fail("cannot write", path, errno);
    const std::filesystem::path tmp(tmp_name);
    int err = 0;
    std::string what;
    // Set on the open descriptor before any content is written, so the text is never on disk under
    // another mode; fchmod also ignores the umask.
    if (::fchmod(fd, mode) != 0) { err = errno; what = "cannot set the permissions of"; }
    if (err == 0) {
        try {
            write_all(fd, content, tmp);
        } catch (...) {
            ::close(fd);
            ::unlink(tmp.c_str());
            throw;
        }
        if (::fsync(fd) != 0) { err = errno; what = "cannot flush"; }
    }
    // close can report a late write error, so it counts as a failure, but it does not replace an
    // earlier one.
    if (::close(fd) != 0 && err == 0) { err = errno; what = "cannot write"; }
    if (err != 0) {
        ::unlink(tmp.c_str());
        fail(what, tmp, err);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        // Saved first because unlink may change errno.
        const int err = errno;
        ::unlink(tmp.c_str());
        fail("cannot replace", path, err);
    }
    sync_directory(path.parent_path());
}
