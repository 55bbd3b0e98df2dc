// The token in the system keyring, end to end: a Secret Service of its own (gnome-keyring on the
// session bus that `dbus-run-session` gives this test), a run with no session bus, a bus with no
// Secret Service, and a "bus" that never answers. Each row is a step of one user's story: the
// command, the keyring and the file after it, and the token the service received.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"
#include "text/base64.h"

using namespace e2e;
namespace fs = std::filesystem;

namespace {

// Runs the command through the shell and returns what it printed to standard output. The exit
// status is dropped and a pipe that cannot be opened gives "", so callers judge success by the
// text alone.
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The keyring's item of `api_type`, as secret-tool reads it; "" when there is none.
std::string keyring_item(const std::string& api_type) {
    // With standard error discarded and the status ignored, a lookup that fails reads the same as
    // an item that does not exist: both give "". The lookup goes over the test process's own
    // session bus, not over the bus a step hands to its run.
    return output_of("secret-tool lookup api_type " + api_type + " 2>/dev/null");
}

// The session's own gnome-keyring, unlocked with a password of the test's, its files in `home`.
bool start_keyring(const fs::path& home, std::string& why) {
    // run_steps builds a string from this same variable without checking it. That holds because a
    // null here leaves started_ false, and SetUp then skips every test of the fixture.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        why = "no session bus: run this test under dbus-run-session";
        return false;
    }
    // These settings reach the daemon only, through env. The secret-tool calls keep the test's own
    // environment and find the daemon over the session bus.
    const std::string folders = "HOME=" + home.string() + " XDG_DATA_HOME=" + (home / "data").string() +
                                " XDG_RUNTIME_DIR=" + home.string();
    if (std::system(("printf pw | env " + folders + " gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1")
                        .c_str()) != 0) {
        why = "gnome-keyring-daemon did not start";
        return false;
    }
    // A daemon that started may still refuse to store, so a probe item has to make the round trip:
    // stored, then read back with the same text. The read is tried only when the store succeeded.
    if (std::system("printf probe | secret-tool store --label=probe api_type probe 2>/dev/null") != 0 ||
        keyring_item("probe") != "probe") {
        why = "the keyring does not store";
        return false;
    }
    output_of("secret-tool clear api_type probe 2>&1");
    return true;
}

// A "session bus" that takes connections and never answers: the stalled keyring. It counts the
// connections it was asked for, so that a run that needs no token can be seen not to ask.
class SilentBus {
public:
    explicit SilentBus(const fs::path& path) : path_(path) {
        // Non-blocking, because connections() accepts until the queue is empty. On a blocking
        // socket its last accept would wait for a client that never comes.
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        // Listening is enough for a client's connect to succeed: the kernel queues the connection
        // before anyone accepts it. The client therefore gets through, sends its greeting and
        // waits for a reply that nobody writes.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 64) != 0)
            ADD_FAILURE() << "cannot listen at " << path;
    }
    ~SilentBus() {
        for (int fd : taken_) ::close(fd);
        ::close(fd_);
        // Closing a Unix socket leaves its file behind, and a bind to an existing path fails. The
        // next test's SilentBus uses the same path, so the file must go.
        fs::remove(path_);
    }
    std::string address() const { return "DBUS_SESSION_BUS_ADDRESS=unix:path=" + path_.string(); }
    // The connections made since the last call.
    int connections() {
        // Call it after a run has ended: connections wait in the queue until then, even if the
        // client has already gone. Each call empties the queue, so a count belongs to one step
        // only.
        int count = 0;
        for (int fd; (fd = ::accept(fd_, nullptr, nullptr)) >= 0; ++count) taken_.push_back(fd);
        return count;
    }

private:
    fs::path path_;
    int fd_ = -1;
    // Accepted connections stay open until the destructor, so accepting one never looks to its
    // client like a bus that hung up.
    std::vector<int> taken_;
};

// A session bus of its own with no Secret Service and nothing it could start: the system's session
// bus settings without their service folders.
struct BusWithoutKeyring {
    // Each early return leaves pid at 0, which is how run_steps learns that the bus did not start.
    explicit BusWithoutKeyring(const fs::path& folder) {
        const fs::path config = folder / "bus.conf";
        // grep succeeds only if it printed at least one line, so "made" also means that the
        // settings file was readable and the copy is not empty.
        const std::string made = output_of("grep -v standard_session_servicedirs /usr/share/dbus-1/session.conf > " +
                                           config.string() + " && echo made");
        if (made != "made\n") return;
        const std::string said =
            output_of("dbus-daemon --config-file=" + config.string() + " --fork --print-address=1 --print-pid=1 2>/dev/null");
        // The daemon prints its address on the first line and its process id on the second. From
        // "unix:path=/tmp/b\n123\n" the address becomes the text before the first newline, and
        // atoi reads 123 after it.
        const size_t line = said.find('\n');
        if (line == std::string::npos) return;
        address = "DBUS_SESSION_BUS_ADDRESS=" + said.substr(0, line);
        pid = std::atoi(said.c_str() + line + 1);
    }
    ~BusWithoutKeyring() {
        // The guard matters: kill with a pid of 0 would signal the test's whole process group.
        if (pid > 0) ::kill(pid, SIGTERM);
    }
    std::string address;
    pid_t pid = 0;
};

// One row of a story, filled in by position, so a new field in the middle shifts every row below.
// The sandbox and the keyring carry over from row to row, so each row's expectations build on the
// rows before it.
struct Step {
    std::string name;
    // Without a value the file stays as the previous step left it.
    std::optional<std::string> conf_before;  // the user configuration written before the step
    // "none" adds no bus address to the run's environment.
    std::string bus;                         // "keyring", "none", "silent", "no secret service"
    std::vector<std::string> env;
    std::vector<std::string> args;
    std::string stdin_text;
    std::string out;  // "~text": holds the text; "*": not checked
    std::string err;  // "{home}"; "{why}" stands for the keyring library's own words
    int status;
    std::vector<std::string> sent;  // the tokens of the service's requests, in order
    std::string conf_after;         // the user configuration after the step
    std::string gitee_item;         // the keyring's items after the step ("" none); not read off the keyring bus
    std::string gitcode_item;
    int silent_connections = 0;  // connections the silent bus got
};

const std::string K1 = "0123456789abcdef0123456789abcde1";
const std::string K2 = "0123456789abcdef0123456789abcde2";
const std::string K3 = "0123456789abcdef0123456789abcde3";
const std::string C1 = "gitcode-token-one";

// Without {why} the whole text must be equal. With it, the text must begin with what stands before
// the mark and end with what follows it. For "a: {why} (b)\n", "a: gone (b)\n" matches.
bool matches(const std::string& text, const std::string& pattern) {
    if (pattern == "*") return true;
    const size_t why = pattern.find("{why}");
    if (why == std::string::npos) return text == pattern;
    const std::string head = pattern.substr(0, why);
    const std::string tail = pattern.substr(why + 5);
    // The strict comparison demands at least one character for {why} and keeps head and tail from
    // sharing characters. The last condition makes the first newline the final character, so a
    // message of several lines fails.
    return text.size() > head.size() + tail.size() && text.starts_with(head) && text.ends_with(tail) &&
           text.find('\n') == text.size() - 1;
}

// One keyring serves the whole suite, as starting it is a matter of the session. Tests stay
// independent because SetUp clears the two items that the steps use.
class KeyringE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        keyring_home_ = fs::temp_directory_path() / ("vantle-keyring-" + std::to_string(::getpid()));
        fs::create_directories(keyring_home_);
        // A failure is only remembered here; SetUp turns it into a skip with the reason for each
        // test.
        started_ = start_keyring(keyring_home_, why_);
    }
    static void TearDownTestSuite() { fs::remove_all(keyring_home_); }
    void SetUp() override {
        if (!started_) GTEST_SKIP() << why_;
        // Each story starts with an empty keyring.
        output_of("secret-tool clear api_type gitee; secret-tool clear api_type gitcode 2>&1");
        // The two items joined are empty only if both are. A failure here keeps the test body from
        // running.
        ASSERT_EQ(keyring_item("gitee") + keyring_item("gitcode"), "");
    }

    // Plays the steps in order against one service, one sandbox and one set of buses, and checks
    // output, file, keyring and requests after each.
    void run_steps(const std::vector<Step>& steps) {
        FakeService service;
        service.on("GET", "/user", R"({"login": "ann"})");
        Sandbox box(service.base_url());
        SilentBus silent(keyring_home_ / "silent.sock");
        BusWithoutKeyring bare(keyring_home_);
        ASSERT_GT(bare.pid, 0);
        const std::string keyring_bus = std::string("DBUS_SESSION_BUS_ADDRESS=") + std::getenv("DBUS_SESSION_BUS_ADDRESS");
        for (const Step& s : steps) {
            SCOPED_TRACE(s.name);
            if (s.conf_before) box.write_user_conf(*s.conf_before);
            std::vector<std::string> env = s.env;
            if (s.bus == "keyring") env.push_back(keyring_bus);
            if (s.bus == "silent") env.push_back(silent.address());
            if (s.bus == "no secret service") env.push_back(bare.address);
            // Forgets earlier requests, so that `sent` is compared with this step's alone.
            service.clear_requests();
            const RunResult result = box.run(s.args, RunInput{s.stdin_text, env});
            const std::string home = box.home().string();
            EXPECT_EQ(result.status, s.status);
            if (s.out.starts_with("~")) {
                EXPECT_NE(result.out.find(s.out.substr(1)), std::string::npos) << result.out;
            } else if (s.out != "*") {
                EXPECT_EQ(result.out, s.out);
            }
            // {why} is left in place here for matches() to handle.
            const std::string err = replace_all(s.err, "{home}", home);
            EXPECT_TRUE(matches(result.err, err)) << result.err << "\nwanted: " << err;
            EXPECT_LT(result.seconds, 1.0) << "a keyring call waits 300 ms at most";
            std::vector<std::string> sent;
            // Takes everything after the first '=' of the request target as the token. With no '='
            // at all, npos + 1 wraps to 0 and the whole target is kept, so a request without a
            // token shows up in the failure.
            for (const auto& r : service.requests()) sent.push_back(r.target.substr(r.target.find('=') + 1));
            EXPECT_EQ(sent, s.sent);
            EXPECT_EQ(box.read_user_conf(), s.conf_after);
            // Read over the test's own bus whatever bus the run had, so a step with a silent or
            // missing bus also shows that the real keyring was left alone.
            EXPECT_EQ(keyring_item("gitee"), s.gitee_item);
            EXPECT_EQ(keyring_item("gitcode"), s.gitcode_item);
            EXPECT_EQ(silent.connections(), s.silent_connections);
        }
    }

    static inline fs::path keyring_home_;
    static inline bool started_ = false;
    static inline std::string why_;
};

// Follows the gitee item from K1 to K2 and then out of the keyring, when K3 goes into the file.
// C1, stored under gitcode, must survive each of those changes, and switching the type must not
// touch either item.
TEST_F(KeyringE2E, StoreReadReplaceSwitchAndNoTokenInTheFile) {
    const std::vector<std::string> api_user = {"api", "user"};
    run_steps({
        {"stored in the keyring, the file holds the type alone", {}, "keyring", {}, {"config", "-token", K1, "-api-type", "gitee"},
         "", "", "", 0, {}, "api_type: gitee\n", K1, ""},
        {"a request carries the keyring's token", {}, "keyring", {}, api_user, "", "{\"login\": \"ann\"}\n", "", 0, {K1},
         "api_type: gitee\n", K1, ""},
        {"replaced", {}, "keyring", {}, {"config", "-token", K2}, "", "", "", 0, {}, "api_type: gitee\n", K2, ""},
        {"gitcode's beside gitee's, from standard input", {}, "keyring", {}, {"config", "-token", "-", "-api-type", "gitcode"},
         C1 + "\n", "", "", 0, {}, "api_type: gitcode\n", K2, C1},
        {"the run's type is gitcode: its token", {}, "keyring", {}, api_user, "", "{\"login\": \"ann\"}\n", "", 0, {C1},
         "api_type: gitcode\n", K2, C1},
        {"VANTLE_API_TYPE picks gitee's for one run", {}, "keyring", {"VANTLE_API_TYPE=gitee"}, api_user, "",
         "{\"login\": \"ann\"}\n", "", 0, {K2}, "api_type: gitcode\n", K2, C1},
        {"-api-type alone switches to the stored token", {}, "keyring", {}, {"config", "-api-type", "gitee"}, "", "", "", 0,
         {}, "api_type: gitee\n", K2, C1},
        {"status says where the token is", {}, "keyring", {}, {"status"}, "",
         "~\ntoken: from the keyring (its item \"vantle: access token for gitee\")\nlogged in to gitee as ann\n", "", 0, {K2}, "api_type: gitee\n", K2, C1},
        {"-storage file: into the file, out of the keyring", {}, "keyring", {}, {"config", "-token", K3, "-storage", "file"},
         "", "", "", 0, {}, "api_type: gitee\ntoken: " + base64_encode(K3) + "\n", "", C1},
        {"the file's token comes before the keyring's", {}, "keyring", {}, api_user, "", "{\"login\": \"ann\"}\n", "", 0, {K3},
         "api_type: gitee\ntoken: " + base64_encode(K3) + "\n", "", C1},
    });
}

// The refused K2 of the second step must leave K1 in the file. Later rows write a file with the
// type alone: with no token there, a read has to turn to the keyring. The silent bus then counts 1
// connection for such a read, but 0 when the file holds the token or only help is asked for.
TEST_F(KeyringE2E, WithoutAnAnsweringKeyringTheFileAndOneLineWithinASecond) {
    const std::string file = "{home}/.vantle/conf.yaml";
    const std::string k1_file = "token: " + base64_encode(K1) + "\napi_type: gitee\n";
    run_steps({
        {"no session bus: the file, and a line that says so and where", {}, "none", {},
         {"config", "-token", K1, "-api-type", "gitee"}, "", "", "vantle: no keyring answered; the gitee token is stored in " + file + "\n",
         0, {}, k1_file, "", ""},
        {"-storage keyring with no keyring: refused, nothing written", {}, "none", {},
         {"config", "-token", K2, "-storage", "keyring"}, "", "",
         "Abnormal exit, error: the token is not stored: no keyring answered: {why} (-storage file keeps it in " + file + ")\n",
         1, {}, k1_file, "", ""},
        {"a bus with no Secret Service: the file", {}, "no secret service", {}, {"config", "-token", K2}, "", "",
         "vantle: no keyring answered; the gitee token is stored in " + file + "\n", 0, {},
         "token: " + base64_encode(K2) + "\napi_type: gitee\n", "", ""},
        {"a keyring that never answers: 300 ms, then the file", {}, "silent", {}, {"config", "-token", K1}, "", "",
         "vantle: the keyring did not answer within 300 ms; the gitee token is stored in " + file + "\n", 0, {}, k1_file,
         "", "", 1},
        {"a token in the file: the keyring is not asked", {}, "silent", {}, {"api", "user"}, "", "{\"login\": \"ann\"}\n", "",
         0, {K1}, k1_file, "", "", 0},
        {"a command that needs no token does not ask it", "api_type: gitee\n", "silent", {}, {"config", "-h"}, "", "*", "", 0,
         {}, "api_type: gitee\n", "", "", 0},
        {"a keyring that never answers a read: bounded, and said", "api_type: gitee\n", "silent", {}, {"api", "user"}, "", "",
         "Abnormal exit, error: no gitee token in " + file + ", and the keyring did not answer within 300 ms\n", 1, {},
         "api_type: gitee\n", "", "", 1},
        {"no bus on a read: as with no token at all", "api_type: gitee\n", "none", {}, {"api", "user"}, "", "", kNoToken, 1,
         {}, "api_type: gitee\n", "", ""},
    });
}

}  // namespace
