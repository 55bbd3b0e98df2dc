/*
 * Replaces files whole and prepares the folders they live in. A write goes to a temporary file
 * beside the target, which is given its mode, filled, flushed and closed before a rename puts it
 * in place, so a reader sees either the old text or the new. Errors before or at the rename remove
 * the temporary file and throw.
 */
#include "utils/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The error number comes in as an argument because building the message may itself change errno.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int err) {
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(err));
}

// One write may take only part of the data, so the loop goes on from where it stopped; EINTR means
// nothing was written and the call is repeated.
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

// Flushes the folder's entry for the renamed file. Failures are ignored, as the new content is
// already in place by then.
void sync_directory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// Recursion makes the parents first and stops at the first existing folder or at an empty path,
// which ends a relative one.
void create_directories_with_mode(const std::filesystem::path& dir, mode_t mode) {
    if (dir.empty()) return;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) throw std::runtime_error("cannot create directory " + dir.string() + ": a file is in the way");
        return;
    }
    create_directories_with_mode(dir.parent_path(), mode);
    // EEXIST is accepted because another process may create the folder between the stat and this
    // call.
    if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST) fail("cannot create directory", dir, errno);
}

void restrict_mode(const std::filesystem::path& path, mode_t allowed) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
    // With `allowed` 0600, a mode of 0644 has 044 outside it and becomes 0600; a mode of 0400 is
    // left alone, since rights are never added.
    if ((st.st_mode & 0777 & ~allowed) != 0) ::chmod(path.c_str(), st.st_mode & 07777 & allowed);
}

namespace {

// Where the text goes: through a symbolic link to the file it names (which may not exist yet), so
// that a configuration kept elsewhere and linked into place stays linked.
std::filesystem::path written_path(const std::filesystem::path& path) {
    std::error_code ec;
    // symlink_status examines the link itself, where status would report on its target.
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : target;
}

}  // namespace

void write_file_atomically(const std::filesystem::path& link_or_path, const std::string& content, mode_t mode) {
    const std::filesystem::path path = written_path(link_or_path);
    // The temporary file shares the target's folder because rename cannot cross file systems.
    // mkstemp overwrites the six X's in this string with the name it chose.
    std::string tmp_name = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmp_name.data());
    if (fd < 0) fail("cannot write", path, errno);
    const std::filesystem::path tmp(tmp_name);
    int err = 0;
    std::string what;
    // mkstemp creates the file for its owner alone; fchmod sets `mode` exactly, without the umask.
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
    // The descriptor is closed even after a failure, but the first error is the one reported.
    if (::close(fd) != 0 && err == 0) { err = errno; what = "cannot write"; }
    if (err != 0) {
        ::unlink(tmp.c_str());
        fail(what, tmp, err);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        // errno is saved before unlink can overwrite it.
        const int err = errno;
        ::unlink(tmp.c_str());
        fail("cannot replace", path, err);
    }
    sync_directory(path.parent_path());
}
