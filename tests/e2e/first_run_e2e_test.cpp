// A first listing without a stored token: the message of the configuration store, and on a
// terminal a second line that says how to store a token; without a terminal, the one line only.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"
#include "terminal.h"

namespace {

const std::string kMessage = "Abnormal exit, error: read config failed: 'token'\n";
const std::string kHint =
    "vantle: no token is stored yet; store one with: vantle config -token - -api-type gitee (or -api-type gitcode)\n";

TEST(FirstRunE2E, AListingWithoutATokenSaysHowToStoreOneOnATerminalOnly) {
    FakeService service;
    Sandbox sandbox(service.base_url());
    const std::vector<std::vector<std::string>> command_lines = {
        {"show", "repo"}, {"show", "issue", "-p"}, {"fork", "-user", "a", "-repo", "b"}};
    for (const std::vector<std::string>& words : command_lines) {
        std::string args;
        for (const std::string& word : words) args += (args.empty() ? "" : " ") + word;
        SCOPED_TRACE(args);
        EXPECT_EQ(without_carriage_returns_of_line_ends(run_on_terminal(sandbox, args)), kMessage + kHint);

        const RunResult result = sandbox.run(words);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, kMessage);
    }
    EXPECT_TRUE(service.requests().empty()) << "nothing is sent without a token";
}

}  // namespace
