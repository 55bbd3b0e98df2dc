/*
 * Runs the fork command in process against a fake transport and checks the request it sends, what
 * it prints and the failure it reports. The request rows go through expect_requests, which builds
 * a new harness for each row, so nothing carries over between them. The other tests register the
 * service's answer first, then run the command and read its Outcome.
 */
#include <gtest/gtest.h>

#include "manager/fork.h"
#include "manager_harness.h"

using namespace manager_test;

namespace {

TEST(ForkCommand, SendsOnePostWithTheTokenWhereTheApiTypeWantsIt) {
    const std::string forks = kApiUrl + "/repos/a/b/forks";
    const Json ab{{"user", "a"}, {"repo", "b"}};
    // Bodies are compared as exact text, so the order of the fields counts as much as their
    // values. Only the exact word gitee puts the token in the body; otherwise it goes in the
    // query, and a request without fields still sends {}.
    const std::vector<RequestCase> cases = {
        {"gitee: token is the only body field", "gitee", ab,
         {"POST", forks, R"({"access_token": "secret-token"})"}},
        {"gitcode: empty map, token in the query", "gitcode", ab, {"POST", forks + kQuery, "{}"}},
        {"no api_type stored counts as not gitee", "", ab, {"POST", forks + kQuery, "{}"}},
        {"letter case counts", "Gitee", ab, {"POST", forks + kQuery, "{}"}},
        {"gitee: name, path, organization after the token", "gitee",
         {{"user", "a"}, {"repo", "b"}, {"org", "o"}, {"path", "p"}, {"name", "n"}},
         {"POST", forks, R"({"access_token": "secret-token", "name": "n", "path": "p", "organization": "o"})"}},
        {"empty texts are left out", "gitcode",
         {{"user", "a"}, {"repo", "b"}, {"org", ""}, {"name", ""}, {"path", ""}},
         {"POST", forks + kQuery, "{}"}},
        {"only -org", "gitcode", {{"user", "a"}, {"repo", "b"}, {"org", "kestrune"}},
         {"POST", forks + kQuery, R"({"organization": "kestrune"})"}},
        {"a missing value fills the address with None", "gitee", {{"repo", "b"}},
         {"POST", kApiUrl + "/repos/None/b/forks", R"({"access_token": "secret-token"})"}},
    };
    expect_requests<Fork>(cases, fork_options, R"({"id": 1})");
}

TEST(ForkCommand, ShowPrintsTheAnswerTextUnchangedAndALineFeed) {
    struct ShowCase {
        std::string answer;
        bool show;
        std::string out;
    };
    // The two spaces before "id" must come out again, which parsing and rewriting the answer would
    // lose. An empty answer still prints its line feed.
    const std::vector<ShowCase> cases = {
        {R"({"full_name":"me/b",  "id":1})", true, "{\"full_name\":\"me/b\",  \"id\":1}\n"},
        {"", true, "\n"},
        {R"({"id":1})", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        CommandHarness harness(user_content("gitee"));
        harness.fake->on("POST", kApiUrl + "/repos/a/b/forks", c.answer);
        const ForkOptions options = fork_options({{"user", "a"}, {"repo", "b"}, {"show", c.show}});
        EXPECT_EQ(run_manager<Fork>(harness, options).out, c.out);
    }
}

TEST(ForkCommand, RefusalIsTheRequestLayerFailureWithTheTokenMasked) {
    CommandHarness harness(user_content("gitcode"));
    // The reply is registered without the query, yet it answers a request that carries the token
    // there.
    harness.fake->on("POST", kApiUrl + "/repos/a/b/forks",
                     std::vector<FakeTransport::Reply>{{403, "Forbidden", R"({"message":"no"})"}});
    const Outcome outcome =
        run_manager<Fork>(harness, fork_options({{"user", "a"}, {"repo", "b"}, {"show", true}}));
    // Only the token's value is masked; the parameter name and the rest of the address stay
    // readable.
    EXPECT_EQ(outcome.failure, "post " + kApiUrl +
                                 "/repos/a/b/forks?access_token=*** failed: status code: 403: reason: Forbidden: "
                                 "text: {\"message\":\"no\"}");
    // Although show is on, the refused answer appears in the failure alone and is not printed.
    EXPECT_EQ(outcome.out, "");
}

}  // namespace
