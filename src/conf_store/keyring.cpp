#include "conf_store/keyring.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <functional>

#include "conf_store/secret_service.h"

namespace {

// The most a child's answer may hold: a token of the longest form config takes, and its state.
constexpr size_t kLongestAnswer = 64 * 1024 + 1;

KeyringAnswer unavailable(std::string why) { return {KeyringAnswer::State::unavailable, "", std::move(why)}; }

void write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

[[noreturn]] void run_child(int answer_fd, const std::function<SecretReply()>& call) {
    // Nothing the library or D-Bus says reaches the user's streams.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0)
        for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    SecretReply reply;
    try {
        reply = call();
    } catch (...) {
        reply = {SecretReply::State::failed, "the keyring call failed"};
    }
    write_all(answer_fd, std::string(1, static_cast<char>(reply.state)) + reply.text);
    ::_exit(0);
}

// Reads the child's answer until it closes the pipe or the deadline passes; false on the deadline.
bool read_until(int fd, std::chrono::steady_clock::time_point deadline, std::string& answer) {
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return ready == 0 ? false : true;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        answer.append(buffer, static_cast<size_t>(n));
        if (answer.size() > kLongestAnswer) return true;
    }
}

KeyringAnswer answer_of(const std::string& answer) {
    if (answer.empty()) return unavailable("the keyring's helper ended without an answer");
    if (answer.size() > kLongestAnswer) return unavailable("the keyring's answer is longer than 64 KiB");
    std::string text = answer.substr(1);
    switch (static_cast<SecretReply::State>(answer[0])) {
        case SecretReply::State::done: return {KeyringAnswer::State::done, std::move(text), ""};
        case SecretReply::State::absent: return {KeyringAnswer::State::absent, "", ""};
        default: return unavailable(std::move(text));
    }
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? "" : value;
}

// Whether a session bus could be found at all: its address, the runtime folder's socket, or a
// display to start one for. Without any, the library would only fail, and first make a cache
// folder in the user's home.
bool session_bus_possible() {
    if (!variable("DBUS_SESSION_BUS_ADDRESS").empty() || !variable("DISPLAY").empty()) return true;
    const std::string runtime = variable("XDG_RUNTIME_DIR");
    return !runtime.empty() && ::access((runtime + "/bus").c_str(), F_OK) == 0;
}

// Runs `call` in a child process and waits for its answer at most kKeyringMillis.
KeyringAnswer bounded(const std::function<SecretReply()>& call) {
    if (!session_bus_possible()) return unavailable("no session bus");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kKeyringMillis);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return unavailable(std::string("cannot make a pipe: ") + std::strerror(errno));
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return unavailable(std::string("cannot start the keyring's helper: ") + std::strerror(error));
    }
    if (child == 0) {
        ::close(fds[0]);
        run_child(fds[1], call);
    }
    ::close(fds[1]);
    std::string answer;
    const bool answered = read_until(fds[0], deadline, answer);
    ::close(fds[0]);
    if (!answered) ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (!answered) return {KeyringAnswer::State::timed_out, "", ""};
    return answer_of(answer);
}

class SystemKeyring final : public Keyring {
public:
    KeyringAnswer lookup(std::string_view api_type) const override {
        return bounded([api_type] { return secret_lookup(api_type); });
    }
    KeyringAnswer store(std::string_view api_type, std::string_view token) const override {
        // The Secret Service takes a C string.
        if (token.find('\0') != std::string_view::npos) return unavailable("the token holds a NUL byte");
        return bounded([api_type, token] { return secret_store(api_type, token); });
    }
    KeyringAnswer clear(std::string_view api_type) const override {
        return bounded([api_type] { return secret_clear(api_type); });
    }
};

}  // namespace

std::string KeyringAnswer::reason() const {
    if (state == State::timed_out)
        return "the keyring did not answer within " + std::to_string(kKeyringMillis) + " ms";
    if (state == State::absent) return "the keyring holds no token for it";
    return "no keyring answered" + (why.empty() ? std::string() : ": " + why);
}

const Keyring& system_keyring() {
    static const SystemKeyring keyring;
    return keyring;
}
