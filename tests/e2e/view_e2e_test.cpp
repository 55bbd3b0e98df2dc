// `issue -cmd view` and `pull -cmd view` end to end: the item and every page of its comments, as
// plain lines (piped), as one JSON object (-j), on a terminal, and -web with and without a browser.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"
#include "terminal.h"

namespace {

using namespace e2e;

// Drives the view command through a fake service and compares the requests sent and the text
// shown, byte for byte in most cases. The table cases cover piped and JSON output with their
// failures, and the terminal test shows the same issue with and without styles. The -web tests put
// a small script in the browser's place, which records the arguments it was given. The item is
// requested first and its comments after it, while -web needs the item alone.
const std::string kIssuePath = "/repos/a/b/issues/I7";
const std::string kPullPath = "/repos/a/b/pulls/5";
// Page n of the item's comments, 3 to a page.
std::string page(const std::string& path, int n) {
    // kQuery already opens the query string, so the paging members are added with `&`. For
    // kPullPath and 2 the address ends in `&page=2&per_page=3`.
    return path + "/comments" + kQuery + "&page=" + std::to_string(n) + "&per_page=3";
}

// The body mixes `\r\n` and `\n` line ends on purpose: the plain text expected below has `\n`
// alone. The title and one label are not ASCII, so they also show that UTF-8 passes through
// unchanged.
const std::string kIssue =
    R"({"id":9,"number":"I7","title":"修复 crash","state":"open","user":{"login":"ann"},)"
    R"("created_at":"2024-05-01T10:00:00+08:00","updated_at":"2024-05-02T11:00:00+08:00",)"
    R"("labels":[{"name":"bug"},{"name":"文档"}],"assignees":[{"login":"bob"}],"comments":2,)"
    R"("html_url":"http://html.invalid/a/b/issues/I7","body":"It **crashes**:\r\n\r\n```sh\nrun\n```\n"})";
// One id is a number and the other a string, and the second user is null, which the plain text
// shows as `(unknown)`.
const std::string kComments =
    R"([{"id":1,"user":{"login":"bob"},"created_at":"2024-05-01T12:00:00+08:00","body":"Seen *too*."},)"
    R"({"id":"2","user":null,"created_at":"2024-05-01T13:00:00+08:00","body":"- a\n- b"}])";
// Piped output keeps the Markdown source, such as `**crashes**` and the code fence, where a
// terminal gets it rendered. The bytes `\xc2\xb7` are the UTF-8 middle dot between the parts of
// the status line.
const std::string kIssuePlain =
    "修复 crash #I7\n"
    "open \xc2\xb7 ann opened 2024-05-01T10:00:00+08:00 \xc2\xb7 updated 2024-05-02T11:00:00+08:00\n"
    "labels: bug, 文档\n"
    "assignees: bob\n"
    "http://html.invalid/a/b/issues/I7\n"
    "\n"
    "It **crashes**:\n\n```sh\nrun\n```\n"
    "\n"
    "bob commented 2024-05-01T12:00:00+08:00\n"
    "\n"
    "Seen *too*.\n"
    "\n"
    "(unknown) commented 2024-05-01T13:00:00+08:00\n"
    "\n"
    "- a\n- b\n"
    "\n"
    "2 comments\n";

// Login and body are derived from the id, so comment 4 is `c4` by `u4` and a lost, doubled or
// misplaced comment can be seen in the output. There is no created_at, which is why the expected
// line is `u4 commented` with no time.
std::string comment(int id) {
    return R"({"id":)" + std::to_string(id) + R"(,"user":{"login":"u)" + std::to_string(id) + R"("},"body":"c)" +
           std::to_string(id) + R"("})";
}
// Ids run from first to first + count - 1: (4, 2) gives comments 4 and 5. A count of 0 gives `[]`.
std::string comment_list(int first, int count) {
    std::string list = "[";
    // The comma goes before each comment except the first, which leaves no trailing comma that
    // would make the JSON invalid.
    for (int id = first; id < first + count; ++id) list += (id > first ? "," : "") + comment(id);
    return list + "]";
}

TEST(ViewE2E, PipedJsonAndFailures) {
    // It has no dates, an empty body and `mergeable` false, so the head below reads `ann opened`
    // with no time, `mergeable: no` and `(no description)`.
    const std::string pull =
        R"({"number":5,"title":"Add x","state":"merged","user":{"login":"ann"},"head":{"ref":"feat"},)"
        R"("base":{"ref":"master"},"mergeable":false,"body":""})";
    const std::string pull_head = "Add x #5\nmerged \xc2\xb7 ann opened\nfeat \xe2\x86\x92 master \xc2\xb7 mergeable: no\n\n(no description)\n";
    // A route with a bare path answers whatever the query is, while the routes built with page()
    // answer one page each. With three comments to a page, a full page 1 leads to a request for
    // page 2, whose single comment ends the paging. In the -j case the headers announce 5 comments
    // on 2 pages. The refused comments are requested three times before the run fails, and an item
    // that is not a map ends the run before its comments are requested. The id
    // 12345678901234567890 is above the signed 64-bit range and must come back digit for digit.
    const std::vector<Case> cases = {
        {"an issue piped: plain lines, each body as its source, null user",
         "gitee",
         {{"GET", kIssuePath, kIssue}, {"GET", kIssuePath + "/comments", kComments}},
         {"issue", "-cmd", "view", "-user", "a", "-repo", "b", "-number", "I7"},
         gets({kIssuePath + kQuery, page(kIssuePath, 1)}),
         kIssuePlain,
         "",
         0},
        {"a pull request: head and base, comments paged until a short page",
         "gitcode",
         {{"GET", kPullPath, pull},
          {"GET", page(kPullPath, 1), comment_list(1, 3)},
          {"GET", page(kPullPath, 2), comment_list(4, 1)}},
         {"pull", "-cmd", "view", "-user", "a", "-repo", "b", "-number", "5"},
         gets({kPullPath + kQuery, page(kPullPath, 1), page(kPullPath, 2)}),
         pull_head + "\nu1 commented\n\nc1\n\nu2 commented\n\nc2\n\nu3 commented\n\nc3\n\nu4 commented\n\nc4\n\n4 comments\n",
         "",
         0},
        {"the pages that page 1's totals announce, asked for side by side; -j",
         "gitcode",
         {{"GET", kPullPath, pull},
          {"GET", page(kPullPath, 1), comment_list(1, 3), 200, {{"x-total", "5"}, {"x-total-pages", "2"}}},
          {"GET", page(kPullPath, 2), comment_list(4, 2)}},
         {"pull", "-cmd", "view", "-user", "a", "-repo", "b", "-number", "5", "-j"},
         gets({kPullPath + kQuery, page(kPullPath, 1), page(kPullPath, 2)}),
         R"({"number": 5, "title": "Add x", "state": "merged", "user": {"login": "ann"}, "head": {"ref": "feat"}, )"
         R"("base": {"ref": "master"}, "mergeable": false, "body": "", "comments": [)"
         R"({"id": 1, "user": {"login": "u1"}, "body": "c1"}, {"id": 2, "user": {"login": "u2"}, "body": "c2"}, )"
         R"({"id": 3, "user": {"login": "u3"}, "body": "c3"}, {"id": 4, "user": {"login": "u4"}, "body": "c4"}, )"
         R"({"id": 5, "user": {"login": "u5"}, "body": "c5"}]})"
         "\n",
         "",
         0},
        {"-j: the comments in the place of gitee's count, ids as received",
         "gitee",
         {{"GET", kIssuePath, R"({"id":12345678901234567890,"comments":1,"title":"t"})"},
          {"GET", kIssuePath + "/comments", R"([{"id":"c1","body":"x"}])"}},
         {"issue", "-cmd", "view", "-user", "a", "-repo", "b", "-number", "I7", "-j"},
         gets({kIssuePath + kQuery, page(kIssuePath, 1)}),
         R"({"id": 12345678901234567890, "comments": [{"id": "c1", "body": "x"}], "title": "t"})" "\n",
         "",
         0},
        {"-j of an empty item",
         "gitee",
         {{"GET", kIssuePath, "{}"}, {"GET", kIssuePath + "/comments", "[]"}},
         {"issue", "-cmd", "view", "-user", "a", "-repo", "b", "-number", "I7", "-j"},
         gets({kIssuePath + kQuery, page(kIssuePath, 1)}),
         R"({"comments": []})" "\n",
         "",
         0},
        {"gitcode's 'opened', members missing, hostile text shown visibly",
         "gitcode",
         {{"GET", kIssuePath, R"({"number":"I7","state":"opened","title":"a\u001b]0;x\u0007","body":"b\u001b[2J\u202e"})"},
          {"GET", kIssuePath + "/comments", "[]"}},
         {"issue", "-cmd", "view", "-user", "a", "-repo", "b", "-number", "I7"},
         gets({kIssuePath + kQuery, page(kIssuePath, 1)}),
         "a^[]0;x^G #I7\nopened \xc2\xb7 (unknown) opened\n\nb^[[2J\\u202e\n\n0 comments\n",
         "",
         0},
        {"comments refused: the failure, nothing written",
         "gitee",
         {{"GET", kIssuePath, kIssue}},
         {"issue", "-cmd", "view", "-user", "a", "-repo", "b", "-number", "I7"},
         gets({kIssuePath + kQuery, page(kIssuePath, 1), page(kIssuePath, 1), page(kIssuePath, 1)}),
         "",
         "Abnormal exit, error: request http://127.0.0.1:{port}/repos/a/b/issues/I7/comments?access_token=***"
         "&page=1&per_page=3 failed: status code: 404: reason: Not Found\n",
         1},
        {"an item that is not a map",
         "gitee",
         {{"GET", kIssuePath, "[1]"}, {"GET", kIssuePath + "/comments", "[]"}},
         {"issue", "-cmd", "view", "-user", "a", "-repo", "b", "-number", "I7"},
         gets({kIssuePath + kQuery}),
         "",
         "vantle: error: the answer of http://127.0.0.1:{port}/repos/a/b/issues/I7?access_token=*** is not a JSON object\n",
         1},
        {"view needs the repository",
         "gitee",
         {},
         {"issue", "-cmd", "view", "-user", "a", "-number", "I7"},
         {},
         "",
         "*",
         2},
    };
    run_cases(cases);
}

// On a terminal: styles, the body rendered, its width; NO_COLOR: no escapes at all.
TEST(ViewE2E, OnATerminal) {
    FakeService service;
    service.on("GET", kIssuePath, kIssue);
    service.on("GET", kIssuePath + "/comments", kComments);
    Sandbox sandbox(service.base_url());
    // The token is stored once and serves both terminal runs, which differ only in NO_COLOR.
    sandbox.set_token(kToken, "gitee");
    const std::string args = "issue -cmd view -user a -repo b -number I7";
    const std::string bold = "\x1b[1m", reset = "\x1b[0m";
    // The window size is set inside the terminal before the program starts, so the layout does not
    // depend on where the test runs. A terminal turns `\n` into `\r\n`, and those carriage returns
    // are taken out before the comparison.
    const std::string styled = without_carriage_returns_of_line_ends(run_on_terminal(sandbox, args, "stty cols 60 rows 100; "));
    // The Markdown marks are gone and escapes stand in their place: `**crashes**` becomes bold and
    // `*too*` italic. The fenced block is indented by four spaces, with its language `sh` as a dim
    // line above the code.
    EXPECT_EQ(styled,
              bold + "修复 crash" + reset + " #I7\n"
              "\x1b[0;32mopen" + reset + " \xc2\xb7 ann opened 2024-05-01T10:00:00+08:00 \xc2\xb7 updated 2024-05-02T11:00:00+08:00\n"
              "labels: bug, 文档\nassignees: bob\nhttp://html.invalid/a/b/issues/I7\n\n"
              "It \x1b[0;1mcrashes\x1b[0m:\n\n\x1b[0;2m    sh\x1b[0m\n\x1b[0;36m    run\x1b[0m\n\n" +
              bold + "bob" + reset + " commented 2024-05-01T12:00:00+08:00\n\nSeen \x1b[0;3mtoo\x1b[0m.\n\n" +
              bold + "(unknown)" + reset + " commented 2024-05-01T13:00:00+08:00\n\n- a\n- b\n\n2 comments\n");
    const std::string plain =
        without_carriage_returns_of_line_ends(run_on_terminal(sandbox, args, "stty cols 60 rows 100; ", "NO_COLOR=1"));
    // Looking for the escape byte alone covers colours, styles and cursor movements alike,
    // whatever the sequence.
    EXPECT_EQ(plain.find('\x1b'), std::string::npos) << plain;
    // NO_COLOR takes away the styles but not the rendering: the asterisks and the fence are still
    // gone, and the indent stays. This tells the run apart from the piped one, which shows the
    // source.
    EXPECT_NE(plain.find("It crashes:\n\n    sh\n    run\n"), std::string::npos) << plain;
}

// A file that does not exist gives an empty string, not a failure. The Web test relies on this,
// since the record is missing when the browser was never started.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// -web: the browser gets the service's own address as its one argument where there is a display
// and the session is not remote; elsewhere, and for an address of another host, it is printed.
TEST(ViewE2E, Web) {
    struct WebCase {
        const char* name;
        std::string html_url;
        std::vector<std::string> env;  // beside BROWSER
        // When true, the browser must have received the address and standard output must be empty;
        // when false, it is the other way round.
        bool opened;
    };
    const std::string own = "http://html.invalid/a/b/issues/I7";
    const std::vector<WebCase> cases = {
        {"a display", own, {"DISPLAY=:0"}, true},
        {"a Wayland display", own, {"WAYLAND_DISPLAY=wayland-0"}, true},
        {"no display", own, {}, false},
        {"over ssh", own, {"DISPLAY=:0", "SSH_CONNECTION=1.2.3.4 5 6.7.8.9 22"}, false},
        {"on an ssh terminal", own, {"DISPLAY=:0", "SSH_TTY=/dev/pts/3"}, false},
        {"another host", "http://evil.invalid/x", {"DISPLAY=:0"}, false},
        {"a user part that hides the host", "http://html.invalid@evil.invalid/x", {"DISPLAY=:0"}, false},
        {"not http", "file:///etc/passwd", {"DISPLAY=:0"}, false},
    };
    for (const WebCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The service and the sandbox are made anew for each case, so a record left by an earlier
        // browser cannot pass for this one's.
        FakeService service;
        service.on("GET", kIssuePath, R"({"html_url":")" + c.html_url + R"("})");
        Sandbox sandbox(service.base_url());
        sandbox.set_token(kToken, "gitee");
        const std::filesystem::path record = sandbox.home() / "opened";
        const std::filesystem::path browser = sandbox.home() / "browser";
        // printf repeats its format for each argument, so one address is recorded as `address|`
        // and a second argument would add another `|`. The stream is a temporary that is closed at
        // the end of this statement, so the script is complete on disk before it is run.
        std::ofstream(browser) << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << record.string() << "'\n";
        // A newly written file has no execute permission, and without it the script could not be
        // started as a browser.
        std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
        std::vector<std::string> env = c.env;
        env.push_back("BROWSER=" + browser.string());
        const RunResult result =
            sandbox.run({"issue", "-cmd", "view", "-user", "a", "-repo", "b", "-number", "I7", "-web"}, RunInput{"", env});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, c.opened ? "" : c.html_url + "\n");
        // The record is read as soon as the run returns, so the browser must have written it by
        // then. The closing `|` proves that the address came as exactly one argument.
        EXPECT_EQ(read_file(record), c.opened ? c.html_url + "|" : "");
        ASSERT_EQ(service.requests().size(), 1U);  // the item alone, no comments
    }
}

// A browser that cannot be started, or fails: the address is printed, and the run still succeeds.
TEST(ViewE2E, WebWithoutAWorkingBrowser) {
    // The first path does not exist, so the start itself fails; the second program starts and then
    // exits with a failure status. Both must end in the same printed address.
    for (const std::string browser : {"/nonexistent/browser", "/bin/false"}) {
        SCOPED_TRACE(browser);
        FakeService service;
        service.on("GET", kIssuePath, R"({"html_url":"http://html.invalid/i"})");
        Sandbox sandbox(service.base_url());
        sandbox.set_token(kToken, "gitee");
        const RunResult result = sandbox.run({"issue", "-cmd", "view", "-user", "a", "-repo", "b", "-number", "I7", "-web"},
                                             RunInput{"", {"DISPLAY=:0", "BROWSER=" + browser}});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "http://html.invalid/i\n");
    }
}

}  // namespace
