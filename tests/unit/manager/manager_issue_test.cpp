/*
 * Runs the issue command's five words, create, update, close, open and get, against a fake
 * transport. One table fixes the method, address and body of the request for each word, a second
 * what show prints, and a third the failure after a refusal. The writes and get differ in all
 * three respects: where the token travels, whether the answer is reformatted, and how the failure
 * is worded.
 */
#include <gtest/gtest.h>

#include "manager/issue.h"
#include "manager_harness.h"

using namespace manager_test;

namespace {

// The four writes carry the token as the first body field for every API type and send no query;
// only the state words of close and open differ between the API types.
TEST(IssueCommand, SendsOneRequestPerWord) {
    // The writes name only the user in the address and carry the repository as a body field; get
    // has both in its address.
    const std::string issues = kApiUrl + "/repos/a/issues";
    // Fields come in a fixed order: access_token, repo, title, state, body. A missing repo or
    // title is sent as null, a missing part of the address becomes None, and an empty body is left
    // out. Closing sends "closed" on gitee and "close" elsewhere; opening sends "open" on gitee
    // and "reopen" elsewhere, which includes having no API type stored. The number goes into the
    // address without percent-encoding, as "#12 x" shows.
    const std::vector<RequestCase> cases = {
        {"create sends exactly access_token, repo, title", "gitee",
         {{"cmd", "create"}, {"user", "a"}, {"repo", "b"}, {"title", "t"}},
         {"POST", issues, R"({"access_token": "secret-token", "repo": "b", "title": "t"})"}},
        {"create on gitcode: token still in the body, body last", "gitcode",
         {{"cmd", "create"}, {"user", "a"}, {"repo", "b"}, {"title", "t"}, {"body", "x"}},
         {"POST", issues, R"({"access_token": "secret-token", "repo": "b", "title": "t", "body": "x"})"}},
        {"create escapes non-ASCII text", "gitcode",
         {{"cmd", "create"}, {"user", "a"}, {"repo", "b"}, {"title", "修复"}},
         {"POST", issues, R"({"access_token": "secret-token", "repo": "b", "title": "\u4fee\u590d"})"}},
        {"update without -repo and -title sends null", "gitee",
         {{"cmd", "update"}, {"user", "a"}, {"number", "7"}},
         {"PATCH", issues + "/7", R"({"access_token": "secret-token", "repo": null, "title": null})"}},
        {"update with an empty -body sends no body", "gitcode",
         {{"cmd", "update"}, {"user", "a"}, {"repo", "b"}, {"number", "7"}, {"body", ""}},
         {"PATCH", issues + "/7", R"({"access_token": "secret-token", "repo": "b", "title": null})"}},
        {"close on gitee", "gitee",
         {{"cmd", "close"}, {"user", "a"}, {"repo", "b"}, {"title", "t"}, {"number", "7"}},
         {"PATCH", issues + "/7", R"({"access_token": "secret-token", "repo": "b", "title": "t", "state": "closed"})"}},
        {"close on gitcode", "gitcode",
         {{"cmd", "close"}, {"user", "a"}, {"repo", "b"}, {"title", "t"}, {"number", "7"}},
         {"PATCH", issues + "/7", R"({"access_token": "secret-token", "repo": "b", "title": "t", "state": "close"})"}},
        {"open on gitee, body after state", "gitee",
         {{"cmd", "open"}, {"user", "a"}, {"repo", "b"}, {"number", "7"}, {"body", "again"}},
         {"PATCH", issues + "/7",
          R"({"access_token": "secret-token", "repo": "b", "title": null, "state": "open", "body": "again"})"}},
        {"open without a stored api_type", "", {{"cmd", "open"}, {"user", "a"}, {"number", "7"}},
         {"PATCH", issues + "/7",
          R"({"access_token": "secret-token", "repo": null, "title": null, "state": "reopen"})"}},
        {"get carries the token in the query", "gitee",
         {{"cmd", "get"}, {"user", "a"}, {"repo", "b"}, {"number", "I9XK2Q"}},
         {"GET", kApiUrl + "/repos/a/b/issues/I9XK2Q" + kQuery, ""}},
        {"get on gitcode too, the number as it is", "gitcode",
         {{"cmd", "get"}, {"user", "a"}, {"repo", "b"}, {"number", "#12 x"}},
         {"GET", kApiUrl + "/repos/a/b/issues/#12 x" + kQuery, ""}},
        {"missing -user and -number fill the address with None", "gitcode", {{"cmd", "close"}},
         {"PATCH", kApiUrl + "/repos/None/issues/None",
          R"({"access_token": "secret-token", "repo": null, "title": null, "state": "close"})"}},
    };
    // The answer's content does not matter to these rows: show is off, so nothing of it may be
    // printed.
    expect_requests<Issue>(cases, issue_options, R"({"number": "7"})");
}

TEST(IssueCommand, ShowPrintsWritesUnchangedAndGetAsCompactJson) {
    struct ShowCase {
        std::string cmd;
        std::string method;
        std::string url;
        std::string answer;
        std::string out;
    };
    const std::vector<ShowCase> cases = {
        {"create", "POST", kApiUrl + "/repos/a/issues", "{\"number\":\"I1\"}\n", "{\"number\":\"I1\"}\n\n"},
        {"get", "GET", kApiUrl + "/repos/a/b/issues/1",
         R"({"number":"I1","title":"修复","labels":[],"n":1.5,"assignee":null})",
         R"({"number": "I1", "title": "\u4fee\u590d", "labels": [], "n": 1.5, "assignee": null})"
         "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        CommandHarness harness(user_content("gitee"));
        harness.fake->on(c.method, c.url, c.answer);
        // Both words receive the same options. The number given to create does not show up in its
        // address, while get ends its address with it.
        const IssueOptions options =
            issue_options({{"cmd", c.cmd}, {"user", "a"}, {"repo", "b"}, {"number", "1"}, {"show", true}});
        EXPECT_EQ(run_manager<Issue>(harness, options).out, c.out);
    }
}

TEST(IssueCommand, RefusalIsTheRequestLayerFailure) {
    struct RefusalCase {
        std::string cmd;
        std::string error;
    };
    // A refused write names its method and ends with the text of the answer. A refused get starts
    // with "request" and stops after the reason. Only the get address has a token to mask, as the
    // writes send theirs in the body.
    const std::vector<RefusalCase> cases = {
        {"update", "patch " + kApiUrl + "/repos/a/issues/9 failed: status code: 404: reason: Not Found: text: {}"},
        {"get",
         "request " + kApiUrl + "/repos/a/b/issues/9?access_token=*** failed: status code: 404: reason: Not Found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        // No answer is registered in this test, so the 404 with the text {} is the fake
        // transport's own reply to an address it does not know.
        CommandHarness harness(user_content("gitcode"));
        const IssueOptions options =
            issue_options({{"cmd", c.cmd}, {"user", "a"}, {"repo", "b"}, {"number", "9"}, {"show", true}});
        const Outcome outcome = run_manager<Issue>(harness, options);
        EXPECT_EQ(outcome.failure, c.error);
        // With show on, an empty output means that the command failed before it printed anything.
        EXPECT_EQ(outcome.out, "");
    }
}

}  // namespace
