// A first listing without a stored token: the message of the configuration store, then a second
// line that names both ways to give a token, on a terminal or not.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"
#include "terminal.h"

namespace {


TEST(FirstRunE2E, AListingWithoutATokenSaysHowToGiveOne) {
    FakeService service;
    Sandbox sandbox(service.base_url());
    const std::vector<std::vector<std::string>> command_lines = {
        {"show", "repo"}, {"show", "issue", "-p"}, {"fork", "-user", "a", "-repo", "b"}};
    for (const std::vector<std::string>& words : command_lines) {
        std::string args;
        for (const std::string& word : words) args += (args.empty() ? "" : " ") + word;
        SCOPED_TRACE(args);
        EXPECT_EQ(without_carriage_returns_of_line_ends(run_on_terminal(sandbox, args)), e2e::kNoToken);

        const RunResult result = sandbox.run(words);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, e2e::kNoToken);
    }
    EXPECT_TRUE(service.requests().empty()) << "nothing is sent without a token";
}

}  // namespace
