#include <gtest/gtest.h>

#include "manager/fork.h"
#include "manager/issue.h"
#include "manager/pull.h"
#include "manager_harness.h"

using namespace manager_test;

namespace {

// Each row removes one setting and every later one (the stored token is always removed): the
// first missing key in the constructor's reading order is the one reported, and nothing is sent.
TEST(ManagerSettings, FirstMissingKeyInReadingOrderIsReported) {
    struct Missing {
        std::vector<std::string> profile_keys;  // "requests/x" removes x from the requests map
        std::string error;
    };
    const std::vector<Missing> cases = {
        {{"api_url", "html_url", "headers", "requests/retry_times", "requests/per_page"},
         "read config failed: 'api_url'"},
        {{"html_url", "headers", "requests/retry_times", "requests/per_page"}, "read config failed: 'html_url'"},
        {{"headers", "requests/retry_times", "requests/per_page"}, "read config failed: 'headers'"},
        {{"requests/retry_times", "requests/per_page"}, "read config failed: 'retry_times'"},
        {{"requests/per_page"}, "read config failed: 'per_page'"},
        {{"requests"}, "read config failed: 'requests'"},
        {{}, "read config failed: 'token'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Json profile = command_profile();
        for (const auto& key : c.profile_keys) {
            if (key.rfind("requests/", 0) == 0)
                profile["requests"].erase(key.substr(9));
            else
                profile.erase(key);
        }
        CommandHarness harness(Json{{"api_type", "gitee"}}, profile);
        const ForkOptions options = fork_options({{"user", "a"}, {"repo", "b"}});
        EXPECT_EQ(run_manager<Fork>(harness, options).failure, c.error);
        EXPECT_TRUE(harness.fake->sent.empty());
    }
}

TEST(ManagerSettings, EveryCommandNeedsAStoredToken) {
    CommandHarness harness(Json{{"api_type", "gitee"}});
    const IssueOptions issue = issue_options({{"cmd", "get"}});
    const PullOptions pull = pull_options({{"cmd", "get"}});
    EXPECT_EQ(run_manager<Issue>(harness, issue).failure, "read config failed: 'token'");
    EXPECT_EQ(run_manager<Pull>(harness, pull).failure, "read config failed: 'token'");
    EXPECT_TRUE(harness.fake->sent.empty());
}

// The api section is read only when an operation builds its address.
TEST(ManagerSettings, MissingTemplateFailsWhenTheAddressIsBuilt) {
    Json profile = command_profile();
    profile["api"].erase("user_repo_forks");
    CommandHarness harness(user_content("gitee"), profile);
    const ForkOptions options = fork_options({{"user", "a"}, {"repo", "b"}});
    EXPECT_EQ(run_manager<Fork>(harness, options).failure, "read config failed: 'user_repo_forks'");
    EXPECT_TRUE(harness.fake->sent.empty());
}

}  // namespace
