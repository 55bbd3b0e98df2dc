// The progress line of a slow listing: shown on a terminal's standard error, rewritten in place and
// erased before the listing is written, cut to the terminal's width, erased when the program is
// interrupted; with standard error not a terminal, or a dumb one, nothing is added.

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"
#include "terminal.h"

using namespace e2e;

namespace {

std::string repo(int n) {
    return R"({"full_name": "kestrune/r)" + std::to_string(n) + R"(", "public": true, "html_url": "u"})";
}

// A listing of seven repositories on three pages, answered after the given delays.
void serve_slow_pages(FakeService& service, const std::vector<int>& delays_ms = {400, 400, 400}) {
    const std::string path = "/orgs/kestrune/repos" + kQuery;
    for (int page = 1; page <= 3; ++page) {
        std::string items = page < 3 ? repo(page * 3 - 2) + "," + repo(page * 3 - 1) + "," + repo(page * 3) : repo(7);
        service.on("GET", path + "&page=" + std::to_string(page) + "&per_page=3",
                   {CannedResponse{200, "[" + items + "]", delays_ms[page - 1], false, {}}});
    }
}

std::string rows() {
    std::string out;
    for (int n = 1; n <= 7; ++n) out += "[public]: kestrune/r" + std::to_string(n) + ": u\n";
    return out;
}

TEST(ProgressE2E, ShownOnATerminalAndErasedBeforeTheListing) {
    FakeService service;
    Sandbox sandbox(service.base_url());
    sandbox.set_token(kToken, "gitee");
    serve_slow_pages(service);
    // The terminal turns each line feed into a carriage return and a line feed.
    const std::string shown = without_carriage_returns_of_line_ends(run_on_terminal(sandbox, "show repo"));
    const size_t line = shown.find("\rvantle: 2 requests done\x1b[K");
    ASSERT_NE(line, std::string::npos) << shown;
    const size_t erased = shown.find("\r\x1b[K", line + 1);
    ASSERT_NE(erased, std::string::npos) << shown;
    EXPECT_EQ(shown.substr(erased + 4), rows()) << "the listing follows the erased line, intact";
}

TEST(ProgressE2E, CutToANarrowTerminalAndLeftOutOnADumbOne) {
    struct Case {
        const char* name;
        std::string before;    // on the terminal, before the program starts
        std::string env;
        std::string expected;  // the progress line as written; empty: none at all
    };
    const std::vector<Case> cases = {
        {"12 columns: 11 shown", "stty cols 12 rows 24; ", "", "\rvantle: 2 r\x1b[K"},
        {"wide enough: whole", "stty cols 80 rows 24; ", "", "\rvantle: 2 requests done\x1b[K"},
        {"TERM=dumb: none", "", "TERM=dumb", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService service;
        Sandbox sandbox(service.base_url());
        sandbox.set_token(kToken, "gitee");
        serve_slow_pages(service);
        const std::string shown = without_carriage_returns_of_line_ends(run_on_terminal(sandbox, "show repo", c.before, c.env));
        if (c.expected.empty()) {
            EXPECT_EQ(shown, rows());
        } else {
            EXPECT_NE(shown.find(c.expected), std::string::npos) << shown;
            EXPECT_EQ(shown.substr(shown.size() - rows().size()), rows()) << shown;
        }
    }
}

// The program on a pseudo-terminal of its own, sent `signal_number` once its progress line shows;
// gives what the terminal received and how the program ended.
std::pair<std::string, int> interrupted_on_terminal(const Sandbox& sandbox, int signal_number) {
    const std::string binary = (sandbox.prefix() / "bin" / "vantle").string();
    const std::string home = "HOME=" + sandbox.home().string();
    std::vector<const char*> argv = {binary.c_str(), "show", "repo", nullptr};
    std::vector<const char*> envp = {home.c_str(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8", nullptr};
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execve(binary.c_str(), const_cast<char* const*>(argv.data()), const_cast<char* const*>(envp.data()));
        _exit(127);
    }
    std::string shown;
    if (pid < 0) return {shown, -1};
    bool sent = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);  // a guard against a hang
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fd{terminal, POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;  // the program's end closes the terminal
        shown.append(buffer, static_cast<size_t>(n));
        if (!sent && shown.find("requests done") != std::string::npos) {
            kill(pid, signal_number);
            sent = true;
        }
    }
    int status = 0;
    if (!sent) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    close(terminal);
    return {shown, status};
}

TEST(ProgressE2E, ErasedWhenTheProgramIsInterrupted) {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        FakeService service;
        Sandbox sandbox(service.base_url());
        sandbox.set_token(kToken, "gitee");
        serve_slow_pages(service, {0, 700, 5000});  // the third page keeps the listing busy
        const auto [shown, status] = interrupted_on_terminal(sandbox, signal_number);
        const size_t line = shown.find("\rvantle: 2 requests done\x1b[K");
        ASSERT_NE(line, std::string::npos) << shown;
        EXPECT_EQ(shown.substr(line + 1).find("\r\x1b[K"), shown.size() - line - 5) << "erased, and nothing after";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    }
}

TEST(ProgressE2E, NothingAddedWithoutATerminal) {
    FakeService service;
    Sandbox sandbox(service.base_url());
    sandbox.set_token(kToken, "gitee");
    serve_slow_pages(service);
    const RunResult result = sandbox.run({"show", "repo"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, rows());
    EXPECT_EQ(result.err, "");
}

}  // namespace
