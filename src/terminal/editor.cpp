/*
 * Lets the user edit a text in an external editor and returns the result. The text goes into a new
 * file in a private temporary folder, the editor command runs on it through ShellCommand, and the
 * file is read back only when that command exited with status 0. The folder object owns the file,
 * so removal is attempted after success and after an exception alike. Failures surface as
 * std::runtime_error.
 */
#include "terminal/editor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "terminal/shell_command.h"

namespace {

namespace fs = std::filesystem;

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

// A folder only this user can enter, removed with what it holds when the edit is over.
class PrivateFolder {
public:
    PrivateFolder() {
        const char* base = std::getenv("TMPDIR");
        // A relative or empty TMPDIR is passed over for /tmp. mkdtemp then replaces the X's in
        // place, so the pattern has to be a writable string.
        std::string pattern = (base != nullptr && base[0] == '/' ? std::string(base) : std::string("/tmp")) +
                              "/vantle-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error(failure("cannot make a folder for the editor"));
        path_ = pattern;
        chmod(path_.c_str(), S_IRWXU);
    }
    ~PrivateFolder() {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which may run while another exception is in flight.
        fs::remove_all(path_, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void write_new_file(const fs::path& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) throw std::runtime_error(failure("cannot write the file for the editor"));
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            throw std::runtime_error(failure("cannot write the file for the editor"));
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
}

// The file as the editor left it (it may have put a new file in its place), read with a bound.
std::string read_back(const fs::path& path, size_t most) {
    // O_NONBLOCK keeps the open from hanging if a FIFO now stands at the path; the type check
    // below then rejects it. O_NOFOLLOW makes a symbolic link fail.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A file the editor deleted counts as an empty text.
        if (errno == ENOENT) return "";
        throw std::runtime_error(failure("cannot read the editor's file"));
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        throw std::runtime_error("the editor's file is no longer a regular file");
    }
    std::string text;
    char buffer[65536];
    while (text.size() <= most) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    // With `most` at 100000, two full reads give 131072 bytes and end the loop; the text is then
    // cut to 100001.
    if (text.size() > most + 1) text.resize(most + 1);
    return text;
}

std::string how_it_ended(int status) {
    if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
    return "ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : status);
}

}  // namespace

std::string editor_command() {
    for (const char* name : {"VISUAL", "EDITOR"}) {
        const char* value = std::getenv(name);
        // A value of only blanks counts as unset. Any other is returned whole, so options in it
        // reach the shell as separate words.
        if (value != nullptr && std::string_view(value).find_first_not_of(" \t") != std::string_view::npos) return value;
    }
    return on_path("editor") ? "editor" : "vi";
}

std::string edit_text(const std::string& file_name, const std::string& start, size_t most) {
    // Declared before the editor, so destroyed after it: the folder goes only once the command has
    // ended.
    const PrivateFolder folder;
    const fs::path file = folder.path() / file_name;
    write_new_file(file, start);
    ShellCommand editor(editor_command() + " \"$1\"", {file.string()});
    const int status = editor.wait();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the editor " + how_it_ended(status) + "; nothing was sent");
    return read_back(file, most);
}
