// The management commands end to end: `vantle fork`, `vantle issue` and `vantle pull` against the
// fake service, checking every byte the service receives and every byte the program writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"

namespace {

using namespace e2e;

// Rows read in order: name, API type, the fake service's canned answers, the command line, the
// requests expected, standard output, error output and exit status. Together they pin where the
// token travels: in the JSON body for gitee, in the query (kQuery) for gitcode, so the same fork
// without options sends a bare "{}" there. Output depends on -show: the first two rows get the
// same 201 answer, and just the one with -show prints it.
TEST(ManagerE2E, Fork) {
    const std::string fork_answer = R"({"id":7,"full_name":"o/n","human_name":"o / n"})";
    const std::vector<Case> cases = {
        {"gitee: token first in the body, options in fixed order, -show",
         "gitee",
         {{"POST", "/repos/a/b/forks", fork_answer, 201}},
         {"fork", "-path", "p", "-org", "o", "-user", "a", "-repo", "b", "-name", "n", "-show"},
         {{"POST", "/repos/a/b/forks",
           R"({"access_token": "0123456789abcdef0123456789abcdef", "name": "n", "path": "p", "organization": "o"})"}},
         fork_answer + "\n",
         "",
         0},
        {"gitcode: empty map, token in the query, nothing printed",
         "gitcode",
         {{"POST", "/repos/a/b/forks", fork_answer, 201}},
         {"fork", "-user", "a", "-repo", "b", "-name", ""},
         {{"POST", "/repos/a/b/forks" + kQuery, "{}"}},
         "",
         "",
         0},
        {"refusal: one attempt, token masked in the message",
         "gitcode",
         {},
         {"fork", "-user", "a", "-repo", "b", "-show"},
         {{"POST", "/repos/a/b/forks" + kQuery, "{}"}},
         "",
         "Abnormal exit, error: post http://127.0.0.1:{port}/repos/a/b/forks?access_token=*** failed: status code: "
         "404: reason: Not Found: text: {\"message\":\"Not Found\"}\n",
         1},
        {"refusal whose answer would drive the terminal: shown visibly",
         "gitcode",
         {{"POST", "/repos/a/b/forks", "no\x1b]0;owned\x07\x1b[2J\r\xc2\x9b", 403}},
         {"fork", "-user", "a", "-repo", "b"},
         {{"POST", "/repos/a/b/forks" + kQuery, "{}"}},
         "",
         "Abnormal exit, error: post http://127.0.0.1:{port}/repos/a/b/forks?access_token=*** failed: status code: "
         "403: reason: Forbidden: text: no^[]0;owned^G^[[2J^M\\u009b\n",
         1},
    };
    run_cases(cases);
}

// The token travels in the body for both API types; close and open words differ by API type.
TEST(ManagerE2E, Issue) {
    const std::string got = R"({"number":"I7","title":"修复","state":"open","assignee":null})";
    // Create, close and open address /repos/a/issues and carry the repository in the body; get
    // puts it in the path and the token in the query. An option that was not given is sent as null
    // here, as with title in the close row and repo in the open row, while an empty -body is
    // dropped. The refused get expects three equal requests, since a GET is tried again where a
    // POST is not, and its message ends at the reason, without the answer's text.
    const std::vector<Case> cases = {
        {"create on gitcode: non-ASCII escaped, body last",
         "gitcode",
         {{"POST", "/repos/a/issues", R"({"number":"8"})", 201}},
         {"issue", "-cmd", "create", "-user", "a", "-repo", "b", "-title", "修复 bug", "-body", "x", "-show"},
         {{"POST", "/repos/a/issues",
           R"({"access_token": "0123456789abcdef0123456789abcdef", "repo": "b", "title": "\u4fee\u590d bug", "body": "x"})"}},
         "{\"number\":\"8\"}\n",
         "",
         0},
        {"close on gitee",
         "gitee",
         {{"PATCH", "/repos/a/issues/I7", "{}", 200}},
         {"issue", "-cmd", "close", "-user", "a", "-repo", "b", "-number", "I7"},
         {{"PATCH", "/repos/a/issues/I7",
           R"({"access_token": "0123456789abcdef0123456789abcdef", "repo": "b", "title": null, "state": "closed"})"}},
         "",
         "",
         0},
        {"open on gitcode reopens",
         "gitcode",
         {{"PATCH", "/repos/a/issues/7", "{}", 200}},
         {"issue", "-cmd", "open", "-user", "a", "-title", "t", "-number", "7", "-body", ""},
         {{"PATCH", "/repos/a/issues/7",
           R"({"access_token": "0123456789abcdef0123456789abcdef", "repo": null, "title": "t", "state": "reopen"})"}},
         "",
         "",
         0},
        {"get prints the answer as compact JSON",
         "gitee",
         {{"GET", "/repos/a/b/issues/I7", got, 200}},
         {"issue", "-cmd", "get", "-user", "a", "-repo", "b", "-number", "I7", "-show"},
         {{"GET", "/repos/a/b/issues/I7" + kQuery, ""}},
         R"({"number": "I7", "title": "\u4fee\u590d", "state": "open", "assignee": null})"
         "\n",
         "",
         0},
        {"get refused: the token masked in the address",
         "gitcode",
         {},
         {"issue", "-cmd", "get", "-user", "a", "-repo", "b", "-number", "9", "-show"},
         std::vector<Request>(3, {"GET", "/repos/a/b/issues/9" + kQuery, ""}),
         "",
         "Abnormal exit, error: request http://127.0.0.1:{port}/repos/a/b/issues/9?access_token=*** failed: "
         "status code: 404: reason: Not Found\n",
         1},
    };
    run_cases(cases);
}

// For requests with a body the token follows the API type, as with fork: in the body on gitee, in
// the query on gitcode. A GET has no body to hold it, so even gitee gets it in the query.
TEST(ManagerE2E, Pull) {
    // Shared by every row, create included, although a new pull request has no number yet: create
    // must ignore -number, so neither its path nor its body shows the 3.
    const std::vector<std::string> pr3 = {"-user", "a", "-repo", "b", "-number", "3"};
    // Builds one command line: pull("merge", {"-show"}) gives pull -cmd merge -user a -repo b
    // -number 3 -show. The default for extra lets a command without options of its own, such as
    // close, be written with its name alone.
    const auto pull = [&](const std::string& cmd, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"pull", "-cmd", cmd};
        args.insert(args.end(), pr3.begin(), pr3.end());
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    // The second create row gives -base before -head and still expects head first, so the order
    // comes from the program and not from the command line. Update sends an empty body where fork
    // and issue drop empty options, because that is how a description is cleared; its -title must
    // not reach the service. The flags force and reset_all are the string "true", not a JSON
    // boolean. A bad -state ends with status 1 before any request.
    const std::vector<Case> cases = {
        {"create on gitee: token after the fixed fields, body last",
         "gitee",
         {{"POST", "/repos/a/b/pulls", R"({"number":3})", 201}},
         pull("create", {"-title", "t", "-head", "u:f", "-base", "master", "-body", "why"}),
         {{"POST", "/repos/a/b/pulls",
           R"({"title": "t", "head": "u:f", "base": "master", "access_token": "0123456789abcdef0123456789abcdef", "body": "why"})"}},
         "",
         "",
         0},
        {"create on gitcode: token in the query",
         "gitcode",
         {{"POST", "/repos/a/b/pulls", R"({"number":3})", 201}},
         pull("create", {"-title", "t", "-base", "master", "-head", "u:f"}),
         {{"POST", "/repos/a/b/pulls" + kQuery, R"({"title": "t", "head": "u:f", "base": "master"})"}},
         "",
         "",
         0},
        {"update sends the empty body as it is",
         "gitcode",
         {{"PATCH", "/repos/a/b/pulls/3", "{}", 200}},
         pull("update", {"-body", "", "-title", "ignored"}),
         {{"PATCH", "/repos/a/b/pulls/3" + kQuery, R"({"body": ""})"}},
         "",
         "",
         0},
        {"close says closed on gitcode too",
         "gitcode",
         {{"PATCH", "/repos/a/b/pulls/3", "{}", 200}},
         pull("close"),
         {{"PATCH", "/repos/a/b/pulls/3" + kQuery, R"({"state": "closed"})"}},
         "",
         "",
         0},
        {"review pass answered without a body prints an empty line",
         "gitcode",
         {{"POST", "/repos/a/b/pulls/3/review", "", 204}},
         pull("review", {"-state", "pass", "-show"}),
         {{"POST", "/repos/a/b/pulls/3/review" + kQuery, R"({"force": "true"})"}},
         "\n",
         "",
         0},
        {"test reset on gitee",
         "gitee",
         {{"PATCH", "/repos/a/b/pulls/3/testers", "", 204}},
         pull("test", {"-state", "reset"}),
         {{"PATCH", "/repos/a/b/pulls/3/testers",
           R"({"reset_all": "true", "access_token": "0123456789abcdef0123456789abcdef"})"}},
         "",
         "",
         0},
        {"merge is a PUT",
         "gitee",
         {{"PUT", "/repos/a/b/pulls/3/merge", R"({"sha":"1f2e","merged":true,"message":"ok"})", 200}},
         pull("merge", {"-show"}),
         {{"PUT", "/repos/a/b/pulls/3/merge",
           R"({"merge_method": "merge", "access_token": "0123456789abcdef0123456789abcdef"})"}},
         "{\"sha\":\"1f2e\",\"merged\":true,\"message\":\"ok\"}\n",
         "",
         0},
        {"get on gitee: token in the query",
         "gitee",
         {{"GET", "/repos/a/b/pulls/3", R"({"number":3,"title":"über","mergeable":null})", 200}},
         pull("get", {"-show"}),
         {{"GET", "/repos/a/b/pulls/3" + kQuery, ""}},
         "{\"number\": 3, \"title\": \"\\u00fcber\", \"mergeable\": null}\n",
         "",
         0},
        {"test with the state in capitals sends nothing",
         "gitcode",
         {},
         pull("test", {"-state", "PASS"}),
         {},
         "",
         "Abnormal exit, error: bad test state: PASS\n",
         1},
    };
    run_cases(cases);
}

// The one test here that stores no token. The service records requests even when it has no answer
// for them, as the refusal rows above show, so an empty list proves that fork stopped before
// sending anything.
TEST(ManagerE2E, NoStoredTokenSendsNothing) {
    // Declared before the sandbox, which needs its address, and therefore also destroyed after it.
    FakeService service;
    Sandbox box(service.base_url());
    const RunResult result = box.run({"fork", "-user", "a", "-repo", "b"});
    // A missing token is a failure of the run and ends with status 1; a rejected option value ends
    // with 2.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, kNoToken);
    EXPECT_TRUE(service.requests().empty());
}

}  // namespace
