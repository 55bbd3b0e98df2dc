/*
 * Installs a copy of the program in a temporary folder and runs it as a child process with a
 * controlled environment, working folder and standard input. The profile and configuration methods
 * write YAML files below that folder, so they take effect for runs started afterwards. Each run
 * method goes through spawn, which starts the process and hands over the reading ends of its two
 * output pipes, and then collect, which reads them until they end and reaps the process.
 * Descriptors are plain integers here, closed by hand on both the normal and the error paths.
 */
#include "sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "url_templates.h"
#include "text/base64.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// A run that takes longer than this is killed, so that a hanging program fails its test. It only
// catches hangs: the sanitizer build on a busy machine takes many times as long as a plain run.
constexpr auto kRunLimit = std::chrono::minutes(5);

// Creates the missing parent folders and replaces an existing file, so callers need no setup of
// their own.
void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Keys of letters, digits, "_" and "-" stand plain; anything else is quoted.
std::string yaml_key(const std::string& key) {
    const bool plain = !key.empty() && std::all_of(key.begin(), key.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-';
    });
    // Content-Type stays as it is, while a key with a blank, such as a b, becomes "a b" in quotes.
    return plain ? key : Json(key).dump();
}

// Block-style YAML; every scalar is written as JSON, which YAML reads back unchanged.
void write_yaml(std::ostringstream& out, const Json& value, int depth) {
    // Two blanks for each level: {"api": {"x": 1}} gives "api:" and, on the next line, "  x: 1".
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    if (value.is_object() && !value.empty()) {
        for (const auto& [key, item] : value.items()) {
            // Empty objects and arrays count as scalars and are written inline as {} or [],
            // because a block without entries would read back as null.
            const bool nested = item.is_structured() && !item.empty();
            out << indent << yaml_key(key) << ":" << (nested ? "\n" : " " + item.dump() + "\n");
            if (nested) write_yaml(out, item, depth + 1);
        }
    } else if (value.is_array() && !value.empty()) {
        for (const auto& item : value) {
            const bool nested = item.is_structured() && !item.empty();
            out << indent << "-" << (nested ? "\n" : " " + item.dump() + "\n");
            if (nested) write_yaml(out, item, depth + 1);
        }
    } else {
        out << indent << value.dump() << "\n";
    }
}

std::string yaml_of(const Json& value) {
    std::ostringstream out;
    write_yaml(out, value, 0);
    return out.str();
}

// Has no destructor: whoever creates a Pipe must close both ends. O_CLOEXEC keeps the ends from
// leaking into other programs the test process starts; the copies made by adddup2 do not carry the
// flag.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
        read = fds[0];
        write = fds[1];
    }
};

// Resetting to -1 makes a second call harmless, and poll skips negative descriptors, so collect
// can keep passing a closed stream.
void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Reads what is ready on `fd` into `sink`; false at the end of the stream.
bool drain(int fd, std::string& sink) {
    std::array<char, 65536> buffer{};
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // An interrupted or not yet ready read is no end of stream, so the caller polls again; other
    // errors count as the end.
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    sink.append(buffer.data(), static_cast<size_t>(n));
    return n > 0;
}

// Follows the shell's convention for signals: a run killed by SIGKILL (9) gives 137, one ended by
// SIGPIPE (13) gives 141.
int exit_status(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

struct Child {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
};

// Starts the program with a clean environment, standard input from `in_fd` (or /dev/null when it
// is -1), no other open descriptor and the default SIGPIPE action (the test process may ignore it).
Child spawn(const fs::path& binary, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const fs::path& cwd, bool small_out_pipe, int in_fd = -1) {
    Pipe out;
    Pipe err;
    // Shrinks the pipe from its usual 64 KiB to one page, so that a program writing more has to
    // wait for the reader.
    if (small_out_pipe) fcntl(out.write, F_SETPIPE_SZ, 4096);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in_fd >= 0) posix_spawn_file_actions_adddup2(&actions, in_fd, STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    // The actions run in the order they were added, so this must follow the adddup2 calls, whose
    // source descriptors it closes.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The folder changes before the program is executed, so a relative `binary` would be looked up
    // from `cwd`.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec; without this reset, the program would get a
    // write error where it would normally be ended by the signal.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argv_text{binary.string()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into argv_text, which must not grow from here on; the same holds for
    // env_text below.
    for (auto& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = env;
    std::vector<char*> envp;
    for (auto& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);

    Child child;
    const int failed = posix_spawn(&child.pid, binary.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent must give up its write ends, or collect would never see the end of either stream.
    close_fd(out.write);
    close_fd(err.write);
    // posix_spawn returns the error number itself and need not set errno.
    if (failed != 0) {
        close_fd(out.read);
        close_fd(err.read);
        throw std::system_error(failed, std::generic_category(), "cannot start " + binary.string());
    }
    child.out = out.read;
    child.err = err.read;
    return child;
}

// Keeps only the first line of what was read.
bool first_line_done(std::string& out) {
    const size_t end = out.find('\n');
    if (end == std::string::npos) return false;
    out.resize(end + 1);
    return true;
}

// Collects both streams until they end; with `early_close`, standard output is closed as soon as
// its first line has arrived.
RunResult collect(Child child, bool early_close) {
    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + kRunLimit;
    bool killed = false;
    while (child.out >= 0 || child.err >= 0) {
        // After the kill the loop goes on until the pipes end, which keeps the output written so
        // far; the status then becomes 137.
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            kill(child.pid, SIGKILL);
            killed = true;
        }
        std::array<pollfd, 2> fds{{{child.out, POLLIN, 0}, {child.err, POLLIN, 0}}};
        // The 100 ms timeout lets the deadline be checked even while the program prints nothing.
        if (poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) break;
        // Any event leads to a read, because a closed writer may report only a hang-up without
        // POLLIN.
        if (fds[0].revents != 0 && !drain(child.out, result.out)) close_fd(child.out);
        if (fds[1].revents != 0 && !drain(child.err, result.err)) close_fd(child.err);
        // Runs after the drain, which may already have closed the stream. Standard error is still
        // collected to its end.
        if (early_close && child.out >= 0 && first_line_done(result.out)) close_fd(child.out);
    }
    close_fd(child.out);
    close_fd(child.err);
    int wait_status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, where getrusage would mix in earlier runs. On
    // Linux ru_maxrss is in KiB.
    while (wait4(child.pid, &wait_status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.status = exit_status(wait_status);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peak_kb = usage.ru_maxrss;
    return result;
}

// The reading end of a pipe that holds `text`. The text fits the pipe's buffer (64 KiB), so it is
// written in full before the program starts.
int filled_pipe(const std::string& text) {
    Pipe in;
    const bool written = ::write(in.write, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Closing the write end lets the program meet the end of its input after the text; with an
    // empty text it does so at once.
    close_fd(in.write);
    if (!written) {
        close_fd(in.read);
        throw std::runtime_error("cannot fill the standard input of a run");
    }
    return in.read;
}

int open_input(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
    return fd;
}

// Runs the program with standard input from `in_fd`, which is closed here.
RunResult run_with_input(const fs::path& binary, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, const fs::path& cwd, int in_fd) {
    Child child;
    try {
        child = spawn(binary, args, env, cwd, false, in_fd);
    } catch (...) {
        // spawn may throw, and `in_fd` belongs to this function, so it is closed here as well
        // before the error goes on.
        close_fd(in_fd);
        throw;
    }
    close_fd(in_fd);
    return collect(child, false);
}

// PATH is passed on from the test process, while HOME points into the sandbox, which keeps the
// real user's configuration out of the run.
std::vector<std::string> child_env(const fs::path& home) {
    const char* path = std::getenv("PATH");
    return {"HOME=" + home.string(), std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"),
            "LANG=C.UTF-8"};
}

}  // namespace

Sandbox::Sandbox(const std::string& api_url) {
    std::string pattern = (fs::temp_directory_path() / "vantle-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    root_ = pattern;
    fs::create_directories(prefix() / "bin");
    // A copy and not a link, so that install_program can overwrite it without touching the built
    // program.
    fs::copy_file(VANTLE_BINARY, prefix() / "bin" / "vantle");
    // HOME must exist before the first run, because it is also the default working folder.
    fs::create_directories(home());
    const Json profile = default_profile(api_url);
    write_profile("gitee-conf.yaml", profile);
    write_profile("gitcode-conf.yaml", profile);
}

Sandbox::~Sandbox() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

// The ordered JSON type keeps the keys in the order they are set here, and write_yaml writes them
// out in that order.
Json Sandbox::default_profile(const std::string& api_url) {
    Json profile = Json::object();
    profile["version"] = "9.9.9-test";
    profile["api_url"] = api_url;
    profile["html_url"] = "http://html.invalid";
    profile["headers"] = Json{{"Content-Type", "application/json;charset=UTF-8"}};
    profile["requests"] = Json{{"retry_times", 3}, {"per_page", 3}, {"timeout", 5}, {"parallel", 1}};
    profile["api"] = url_templates();
    return profile;
}

void Sandbox::write_profile(const std::string& file_name, const Json& profile) {
    write_profile_text(file_name, yaml_of(profile));
}

void Sandbox::write_profile_text(const std::string& file_name, const std::string& yaml_text) {
    write_file(prefix() / "share" / "vantle" / file_name, yaml_text);
}

void Sandbox::remove_profile(const std::string& file_name) { fs::remove(prefix() / "share" / "vantle" / file_name); }

void Sandbox::write_user_conf(const std::string& yaml_text) {
    write_file(home() / ".vantle" / "conf.yaml", yaml_text);
}

// Rewrites the whole user configuration, so settings stored earlier through write_user_conf are
// lost.
void Sandbox::set_token(const std::string& token, const std::string& api_type) {
    Json conf = Json::object();
    conf["token"] = base64_encode(token);
    if (!api_type.empty()) conf["api_type"] = api_type;
    write_user_conf(yaml_of(conf));
}

// A missing file gives an empty string, not an error.
std::string Sandbox::read_user_conf() const {
    std::ifstream in(home() / ".vantle" / "conf.yaml", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path Sandbox::home() const { return root_ / "home"; }

fs::path Sandbox::prefix() const { return root_ / "prefix"; }

void Sandbox::install_program(const fs::path& binary) {
    fs::copy_file(binary, prefix() / "bin" / "vantle", fs::copy_options::overwrite_existing);
}

RunResult Sandbox::run(const std::vector<std::string>& args) const {
    return collect(spawn(prefix() / "bin" / "vantle", args, child_env(home()), home(), false), false);
}

RunResult Sandbox::run(const std::vector<std::string>& args, const RunInput& input) const {
    std::vector<std::string> env = child_env(home());
    for (const std::string& entry : input.env) {
        // The name keeps its "=", so that "LANG=C" removes "LANG=C.UTF-8" but would leave an entry
        // such as "LANGUAGE=en" alone.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(env, [&name](const std::string& given) { return given.starts_with(name); });
        env.push_back(entry);
    }
    return run_with_input(prefix() / "bin" / "vantle", args, env, input.cwd.empty() ? home() : input.cwd,
                          filled_pipe(input.stdin_text));
}

RunResult Sandbox::run_with_stdin_file(const std::vector<std::string>& args, const std::string& stdin_file) const {
    return run_with_input(prefix() / "bin" / "vantle", args, child_env(home()), home(), open_input(stdin_file));
}

// `wrapper` must not be empty. With {"/bin/w", "-n"} and the argument x, the command is /bin/w -n
// <prefix>/bin/vantle x. Status and peak memory are those of the started process, hence the
// program's own only if the wrapper executes it in its place.
RunResult Sandbox::run_wrapped(const std::vector<std::string>& wrapper, const std::vector<std::string>& args) const {
    std::vector<std::string> words(wrapper.begin() + 1, wrapper.end());
    words.push_back((prefix() / "bin" / "vantle").string());
    words.insert(words.end(), args.begin(), args.end());
    return collect(spawn(wrapper.at(0), words, child_env(home()), home(), false), false);
}

// The result holds at most the first line of standard output; a program ended by its next write to
// the closed pipe shows status 141.
RunResult Sandbox::run_with_early_close(const std::vector<std::string>& args) const {
    // A one-page pipe, so that any longer output meets the closed pipe.
    return collect(spawn(prefix() / "bin" / "vantle", args, child_env(home()), home(), true), true);
}
