// Standard streams closed by the caller (`exec 1>&-`), end to end: no file or socket the program
// opens takes their number, a command whose output would be lost refuses before any request, and
// one that writes nothing there, or whose messages are lost, runs as it would otherwise.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"

using namespace e2e;

namespace {

const std::string kRepos = "/orgs/kestrune/repos";
const std::string kPage = R"([{"full_name": "kestrune/a", "public": true, "html_url": "u"}])";

TEST(ClosedStreams, ACommandRefusesToWriteIntoAClosedStandardOutput) {
    struct Case {
        const char* name;
        const char* closing;  // the shell's redirection that closes a stream
        std::vector<std::string> args;
        int requests;
        int status;
        std::string out;
        std::string err;
    };
    const std::string closed = "vantle: error: standard output is closed\n";
    const std::vector<std::string> close_issue = {"issue", "-cmd", "close", "-user", "a", "-repo", "b", "-number", "1"};
    std::vector<std::string> close_shown = close_issue;
    close_shown.push_back("-show");
    const std::vector<Case> cases = {
        {"a listing", "1>&-", {"show", "repo"}, 0, 1, "", closed},
        {"a JSON listing", "1>&-", {"show", "repo", "-j"}, 0, 1, "", closed},
        {"a write with -show", "1>&-", close_shown, 0, 1, "", closed},
        {"get with -show", "1>&-", {"issue", "-cmd", "get", "-user", "a", "-repo", "b", "-number", "1", "-show"}, 0, 1, "",
         closed},
        {"a write that shows nothing", "1>&-", close_issue, 1, 0, "", ""},
        {"standard input closed", "0<&-", {"show", "repo"}, 1, 0, "[public]: kestrune/a: u\n", ""},
        {"standard error closed: the listing", "2>&-", {"show", "repo"}, 1, 0, "[public]: kestrune/a: u\n", ""},
        {"standard error closed: a failure keeps its status", "2>&-", {"show", "issue"}, 3, 1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService service;
        service.on("GET", kRepos, kPage);
        service.on("PATCH", "/repos/a/issues/1", R"({"number": "1"})");
        Sandbox box(service.base_url());
        box.set_token(kToken, "gitee");

        const RunResult result =
            box.run_wrapped({"/bin/sh", "-c", std::string("exec ") + c.closing + "; exec \"$@\"", "sh"}, c.args);

        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(service.requests().size(), static_cast<size_t>(c.requests));
    }
}

}  // namespace
