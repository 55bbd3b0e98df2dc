/*
 * Checks which requests the Pull command sends, what it prints and how it fails, without a
 * network. Given options start in pr3, are completed by pull_options, and then run against a fake
 * transport that records requests and returns prepared answers. The first test covers the requests
 * of each subcommand; the others cover refused states, printed answers and refusals by the
 * service. Where a test loops over its own cases it builds a new harness for each one, so no
 * recorded request or prepared answer carries over.
 */
#include <gtest/gtest.h>

#include "manager/pull.h"
#include "manager_harness.h"

using namespace manager_test;

namespace {

// a/b pull request 3 with the given extra options.
Json pr3(const std::string& cmd, Json extra = Json::object()) {
    // The number is a string, so it fits straight into the address; tests may still replace it
    // through extra.
    Json given{{"cmd", cmd}, {"user", "a"}, {"repo", "b"}, {"number", "3"}};
    // Assigned key by key, so an extra value replaces a fixed one of the same name.
    for (const auto& [key, value] : extra.items()) given[key] = value;
    return given;
}

TEST(PullCommand, SendsOneRequestPerWordAndState) {
    const std::string pulls = kApiUrl + "/repos/a/b/pulls";
    const std::string pr = pulls + "/3";
    const Json thb{{"title", "t"}, {"head", "h"}, {"base", "m"}};
    // With "gitee" a write carries the token in its body, while a get has it in the query. Any
    // other type here, "gitcode", none or "Gitee" with a capital, puts it in the query, so the
    // match is case-sensitive. The token's place in the body matters too: create puts it before
    // the optional body field, update after it. An empty body is left out by create but sent by
    // update, and a missing one becomes null in update.
    const std::vector<RequestCase> cases = {
        {"create on gitee: token after the fixed fields", "gitee", pr3("create", thb),
         {"POST", pulls, R"({"title": "t", "head": "h", "base": "m", "access_token": "secret-token"})"}},
        {"create on gitee: body after the token", "gitee",
         pr3("create", {{"title", "t"}, {"head", "h"}, {"base", "m"}, {"body", "why"}}),
         {"POST", pulls, R"({"title": "t", "head": "h", "base": "m", "access_token": "secret-token", "body": "why"})"}},
        {"create on gitcode: token in the query", "gitcode",
         pr3("create", {{"title", "t"}, {"head", "h"}, {"base", "m"}, {"body", "why"}}),
         {"POST", pulls + kQuery, R"({"title": "t", "head": "h", "base": "m", "body": "why"})"}},
        {"create without -head, empty -body", "gitcode", pr3("create", {{"title", "t"}, {"base", "m"}, {"body", ""}}),
         {"POST", pulls + kQuery, R"({"title": "t", "head": null, "base": "m"})"}},
        {"update sends an empty body as it is, not the title", "gitee", pr3("update", {{"title", "t"}, {"body", ""}}),
         {"PATCH", pr, R"({"body": "", "access_token": "secret-token"})"}},
        {"update without -body sends null", "", pr3("update"), {"PATCH", pr + kQuery, R"({"body": null})"}},
        {"close on gitee", "gitee", pr3("close"),
         {"PATCH", pr, R"({"state": "closed", "access_token": "secret-token"})"}},
        {"close on gitcode: same word", "gitcode", pr3("close"), {"PATCH", pr + kQuery, R"({"state": "closed"})"}},
        {"open ignores -state", "gitcode", pr3("open", {{"state", "pass"}}),
         {"PATCH", pr + kQuery, R"({"state": "open"})"}},
        {"review pass", "gitee", pr3("review", {{"state", "pass"}}),
         {"POST", pr + "/review", R"({"force": "true", "access_token": "secret-token"})"}},
        {"review reset", "gitcode", pr3("review", {{"state", "reset"}}),
         {"PATCH", pr + "/assignees" + kQuery, R"({"reset_all": "true"})"}},
        {"test pass", "gitcode", pr3("test", {{"state", "pass"}}),
         {"POST", pr + "/test" + kQuery, R"({"force": "true"})"}},
        {"test reset", "gitee", pr3("test", {{"state", "reset"}}),
         {"PATCH", pr + "/testers", R"({"reset_all": "true", "access_token": "secret-token"})"}},
        {"merge on gitee", "gitee", pr3("merge"),
         {"PUT", pr + "/merge", R"({"merge_method": "merge", "access_token": "secret-token"})"}},
        {"merge on gitcode", "gitcode", pr3("merge"), {"PUT", pr + "/merge" + kQuery, R"({"merge_method": "merge"})"}},
        {"get on gitee: token in the query", "gitee", pr3("get"), {"GET", pr + kQuery, ""}},
        {"get on gitcode", "gitcode", pr3("get"), {"GET", pr + kQuery, ""}},
        {"missing -user, -repo, -number fill the address with None", "Gitee", Json{{"cmd", "merge"}},
         {"PUT", kApiUrl + "/repos/None/None/pulls/None/merge" + kQuery, R"({"merge_method": "merge"})"}},
    };
    expect_requests<Pull>(cases, pull_options, R"({"number": 3})");
}

// The state must match exactly: "PASS" and "Reset" are refused although "pass" and "reset" work. A
// state not given is reported as None, an empty one as nothing after the colon.
TEST(PullCommand, BadReviewOrTestStateSendsNothing) {
    struct StateCase {
        std::string cmd;
        // Json rather than a string, so that a state not given (null) stays distinct from an empty
        // one.
        Json state;
        std::string error;
    };
    const std::vector<StateCase> cases = {
        {"review", nullptr, "bad review state: None"},
        {"review", "PASS", "bad review state: PASS"},
        {"test", nullptr, "bad test state: None"},
        {"test", "Reset", "bad test state: Reset"},
        {"test", "", "bad test state: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        CommandHarness harness(user_content("gitee"));
        // With show on, an answer would be printed, so the empty output checked below means
        // something.
        const PullOptions options = pull_options(pr3(c.cmd, {{"state", c.state}, {"show", true}}));
        const Outcome outcome = run_manager<Pull>(harness, options);
        EXPECT_EQ(outcome.failure, c.error);
        EXPECT_EQ(outcome.out, "");
        // The state has to be checked before the first request; otherwise a bad one would still
        // reach the service.
        EXPECT_TRUE(harness.fake->sent.empty());
    }
}

TEST(PullCommand, ShowPrintsWritesUnchangedAndGetAsCompactJson) {
    struct ShowCase {
        Json given;
        std::string method;
        std::string url;
        std::string answer;
        std::string out;
    };
    const std::string pr = kApiUrl + "/repos/a/b/pulls/3";
    const std::vector<ShowCase> cases = {
        {pr3("review", {{"state", "pass"}}), "POST", pr + "/review", "", "\n"},
        {pr3("merge"), "PUT", pr + "/merge", R"({"sha":"1f", "merged":true})", "{\"sha\":\"1f\", \"merged\":true}\n"},
        {pr3("get"), "GET", pr, R"({"number":3,"title":"über","mergeable":null,"head":{"label":"h"}})",
         R"({"number": 3, "title": "\u00fcber", "mergeable": null, "head": {"label": "h"}})"
         "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        CommandHarness harness(user_content("gitee"));
        // The get is prepared under its plain address, though the command sends it with the token
        // in the query.
        harness.fake->on(c.method, c.url, c.answer);
        Json given = c.given;
        given["show"] = true;
        EXPECT_EQ(run_manager<Pull>(harness, pull_options(given)).out, c.out);
    }
}

// The wording depends on the kind of request: a write names its method in lower case and ends with
// the answer's text, a get says "request" and leaves the text out. The mask shows only where the
// token is in the address; the gitee merge has it in the body, so its address has no query.
TEST(PullCommand, RefusalIsTheRequestLayerFailureWithTheTokenMasked) {
    struct RefusalCase {
        std::string api_type;
        Json given;
        std::string error;
    };
    const std::string pr = kApiUrl + "/repos/a/b/pulls/3";
    const std::vector<RefusalCase> cases = {
        {"gitee", pr3("merge"), "put " + pr + "/merge failed: status code: 404: reason: Not Found: text: {}"},
        {"gitcode", pr3("test", {{"state", "reset"}}),
         "patch " + pr + "/testers?access_token=*** failed: status code: 404: reason: Not Found: text: {}"},
        {"gitee", pr3("get"), "request " + pr + "?access_token=*** failed: status code: 404: reason: Not Found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // No answer is prepared here, which makes the fake reply 404 Not Found with the body {}.
        CommandHarness harness(user_content(c.api_type));
        Json given = c.given;
        given["show"] = true;
        const Outcome outcome = run_manager<Pull>(harness, pull_options(given));
        EXPECT_EQ(outcome.failure, c.error);
        // Even with show on, the refused answer must not reach standard output; it appears only in
        // the failure.
        EXPECT_EQ(outcome.out, "");
    }
}

}  // namespace
