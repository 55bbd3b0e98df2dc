// The progress line of a slow listing: shown on a terminal's standard error, rewritten in place and
// erased before the listing is written; with standard error not a terminal, nothing is added.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"

using namespace e2e;

namespace {

std::string repo(int n) {
    return R"({"full_name": "kestrune/r)" + std::to_string(n) + R"(", "public": true, "html_url": "u"})";
}

// A listing of seven repositories on three pages, each page answered after 400 ms.
void serve_slow_pages(FakeService& service) {
    const std::string path = "/orgs/kestrune/repos" + kQuery;
    for (int page = 1; page <= 3; ++page) {
        std::string items = page < 3 ? repo(page * 3 - 2) + "," + repo(page * 3 - 1) + "," + repo(page * 3) : repo(7);
        service.on("GET", path + "&page=" + std::to_string(page) + "&per_page=3",
                   {CannedResponse{200, "[" + items + "]", 400, false, {}}});
    }
}

std::string rows() {
    std::string out;
    for (int n = 1; n <= 7; ++n) out += "[public]: kestrune/r" + std::to_string(n) + ": u\n";
    return out;
}

// Runs the program under a pseudo-terminal (script), both streams going to it.
std::string run_on_terminal(const Sandbox& sandbox, const std::string& args) {
    const std::string command = "env -i HOME=" + sandbox.home().string() + " PATH=/usr/bin:/bin LANG=C.UTF-8 " +
                                (sandbox.prefix() / "bin" / "vantle").string() + " " + args;
    FILE* pipe = popen(("script -qec '" + command + "' /dev/null").c_str(), "r");
    if (pipe == nullptr) return "";
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST(ProgressE2E, ShownOnATerminalAndErasedBeforeTheListing) {
    FakeService service;
    Sandbox sandbox(service.base_url());
    sandbox.set_token(kToken, "gitee");
    serve_slow_pages(service);
    std::string shown = run_on_terminal(sandbox, "show repo");
    // The terminal turns each line feed into a carriage return and a line feed.
    for (size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at)) shown.replace(at, 2, "\n");
    const size_t line = shown.find("\rvantle: 2 requests done\x1b[K");
    ASSERT_NE(line, std::string::npos) << shown;
    const size_t erased = shown.find("\r\x1b[K", line + 1);
    ASSERT_NE(erased, std::string::npos) << shown;
    EXPECT_EQ(shown.substr(erased + 4), rows()) << "the listing follows the erased line, intact";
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
