// The listings end to end: `vantle show repo|issue|pr|proj` against the fake service, checking the
// exact request targets the service receives and every byte the program writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "constants/config.h"
#include "fake_service.h"
#include "sandbox.h"

namespace {

const std::string kToken = "0123456789abcdef0123456789abcdef";
const std::string kQuery = "?access_token=" + kToken;
const std::string G = GREEN, R = RED, B = BLUE, M = MAGENTA, X = RESET;

struct Answer {
    std::string target;  // a path with its query, or a bare path matching any query
    std::string body;
    int status = 200;
};

struct ShowCase {
    const char* name;
    std::string api_type;  // "" = none stored
    std::vector<Answer> answers;
    std::vector<std::string> args;
    std::vector<std::string> targets;  // every GET the service must receive, in order
    std::string out;
    std::string err;  // "{port}" stands for the fake service's port; "*" checks nothing
    int status;
};

std::string with_port(std::string text, int port) {
    const std::string mark = "{port}";
    for (size_t pos = text.find(mark); pos != std::string::npos; pos = text.find(mark, pos))
        text.replace(pos, mark.size(), std::to_string(port));
    return text;
}

void run_cases(const std::vector<ShowCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService service;
        for (const auto& a : c.answers) service.on("GET", a.target, a.body, a.status);
        Sandbox box(service.base_url());
        box.set_token(kToken, c.api_type);

        const RunResult result = box.run(c.args);

        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        if (c.err != "*") {
            EXPECT_EQ(result.err, with_port(c.err, service.port()));
        }
        std::vector<std::string> targets;
        for (const auto& request : service.requests()) {
            EXPECT_EQ(request.method, "GET");
            targets.push_back(request.target);
        }
        EXPECT_EQ(targets, c.targets);
    }
}

// Page <n> of a listing with the sandbox's page size of 3, and the listing's own parameters.
std::string paged(const std::string& path, int n, const std::string& tail = "") {
    return path + kQuery + "&page=" + std::to_string(n) + "&per_page=3" + tail;
}

std::string repo(const std::string& full_name, bool is_public) {
    return R"({"full_name": ")" + full_name + R"(", "public": )" + (is_public ? "true" : "false") +
           R"(, "html_url": "https://h/)" + full_name + R"("})";
}

TEST(ShowE2E, Repos) {
    const std::string orgs = "/orgs/kestrune/repos";
    const std::string three =
        "[" + repo("kestrune/a", true) + "," + repo("kestrune/bb", false) + "," + repo("kestrune/c", true) + "]";
    run_cases({
        {"two pages, simple lines",
         "gitee",
         {{paged(orgs, 1), three}, {paged(orgs, 2), "[" + repo("kestrune/d", true) + "]"}},
         {"show", "repo"},
         {paged(orgs, 1), paged(orgs, 2)},
         "[public]: kestrune/a: https://h/kestrune/a\n[private]: kestrune/bb: https://h/kestrune/bb\n"
         "[public]: kestrune/c: https://h/kestrune/c\n[public]: kestrune/d: https://h/kestrune/d\n",
         "",
         0},
        {"other organisation, pretty, chosen columns",
         "gitcode",
         {{paged("/orgs/src-kestrune/repos", 1),
           "[" + repo("src-kestrune/a", true) + "," + repo("src-kestrune/\u4e2d\u6587", false) + "]"}},
         {"show", "repo", "-owner", "src-kestrune", "-p", "-c", "url, state"},
         {paged("/orgs/src-kestrune/repos", 1)},
         M + "state     url" + std::string(24, ' ') + X + "\n" + G + "[public]  " + X + "https://h/src-kestrune/a\n" +
             R + "[private] " + X + "https://h/src-kestrune/\u4e2d\u6587\n",
         "",
         0},
        {"exactly a page costs two requests; JSON as received",
         "gitee",
         {{paged(orgs, 1), three}, {paged(orgs, 2), "[]"}},
         {"show", "repo", "-j"},
         {paged(orgs, 1), paged(orgs, 2)},
         "[" + repo("kestrune/a", true) + ", " + repo("kestrune/bb", false) + ", " + repo("kestrune/c", true) + "]",
         "",
         0},
        {"refused page: every attempt, token masked",
         "gitee",
         {},
         {"show", "repo"},
         {paged(orgs, 1), paged(orgs, 1), paged(orgs, 1)},
         "",
         "Abnormal exit, error: request http://127.0.0.1:{port}/orgs/kestrune/repos?access_token=***&page=1&per_page=3 "
         "failed: status code: 404: reason: Not Found\n",
         1},
        {"columns naming no title",
         "gitee",
         {{orgs, "[]"}},
         {"show", "repo", "-c", "bogus,,x"},
         {paged(orgs, 1)},
         "",
         "Abnormal exit, error: columns \"bogus,x\" not exists\n",
         1},
        {"a page that is not a list",
         "gitee",
         {{orgs, R"({"message": "moved"})"}},
         {"show", "repo"},
         {paged(orgs, 1)},
         "",
         "vantle: error: the answer of http://127.0.0.1:{port}/orgs/kestrune/repos?access_token=***&page=1&per_page=3 "
         "is not a list\n",
         1},
        {"an owner outside the choices sends nothing",
         "gitee",
         {},
         {"show", "repo", "-owner", "bob", "-j"},
         {},
         "",
         "*",
         2},
    });
}

TEST(ShowE2E, Issues) {
    const std::string issue_in =
        R"({"number": 12, "state": "processing", "title": "\u4fee\u590d", "user": {"login": "bob"},)"
        R"( "assignee": {"login": "ann"}, "html_url": "https://h/i/12",)"
        R"( "repository": {"enterprise": null, "namespace": {"name": "Src-Kestrune"}}})";
    const std::string issue_out = R"({"number": "I3", "state": "open", "title": "t", "user": {"login": "bob"},)"
                                  R"( "assignee": null, "html_url": "https://h/i/I3",)"
                                  R"( "repository": {"namespace": {"name": "elsewhere"}}})";
    run_cases({
        {"gitcode: user first, assigned then created, sort word with _at",
         "gitcode",
         {{"/user", R"({"login": "ann"})"}, {"/user/issues", "[" + issue_in + "]"}},
         {"show", "issue"},
         {"/user" + kQuery, paged("/user/issues", 1, "&state=all&sort=created_at&direction=desc&filter=assigned"),
          paged("/user/issues", 1, "&state=all&sort=created_at&direction=desc&filter=created")},
         "[processing]: 12: \u4fee\u590d: bob: https://h/i/12\n[processing]: 12: \u4fee\u590d: bob: https://h/i/12\n",
         "",
         0},
        {"gitee: one pass, options passed on, community filter",
         "gitee",
         {{"/user", R"({"login": "ann"})"}, {"/user/issues", "[" + issue_in + ", " + issue_out + "]"}},
         {"show", "issue", "-filter", "created", "-s", "updated", "-d", "asc", "-state", "progressing", "-kestrune",
          "-p"},
         {"/user" + kQuery, paged("/user/issues", 1, "&state=progressing&sort=updated&direction=asc&filter=created")},
         M + "state        number title login url" + std::string(11, ' ') + X + "\n" + B + "[processing] " + X +
             "12     \u4fee\u590d  bob   https://h/i/12\n",
         "",
         0},
        {"a user record without login",
         "gitee",
         {{"/user", R"({"name": "Ann"})"}, {"/user/issues", "[]"}},
         {"show", "issue", "-j"},
         {"/user" + kQuery, paged("/user/issues", 1, "&state=all&sort=created&direction=desc&filter=assigned"),
          paged("/user/issues", 1, "&state=all&sort=created&direction=desc&filter=created")},
         "",
         "vantle: error: an item of the service's answer has no 'login'\n",
         1},
    });
}

std::string pull(const std::string& title, const std::string& created_at, const std::string& head_repo) {
    return R"({"title": ")" + title + R"(", "created_at": ")" + created_at +
           R"(", "state": "open", "mergeable": null, "html_url": "https://h/p/)" + title +
           R"(", "head": {"label": "fix", "repo": )" + head_repo +
           R"(}, "base": {"label": "master", "repo": {"full_name": "src-kestrune/a", "namespace": {"path": "src-kestrune"}}}})";
}

TEST(ShowE2E, PullRequests) {
    const std::string repos = R"([{"full_name": "ann/a", "fork": true, "namespace": {"path": "ann"},)"
                              R"( "parent": {"full_name": "src-kestrune/a", "namespace": {"path": "src-kestrune"}}},)"
                              R"( {"full_name": "bob/b", "fork": false}])";
    const std::string mine = pull("mine", "2024-05-01T10:20:13.185+08:00", R"({"full_name": "ann/a"})");
    const std::string theirs = pull("theirs", "2024-05-02T08:00:00+08:00", "null");
    const std::string state_all = "&state=all";
    run_cases({
        {"own repository, then its parent, newest first",
         "gitcode",
         {{"/user", R"({"login": "ann"})"},
          {"/user/repos", repos},
          {"/repos/ann/a/pulls", "[" + mine + "]"},
          {"/repos/src-kestrune/a/pulls", "[" + theirs + "]"}},
         {"show", "pr"},
         {"/user" + kQuery, paged("/user/repos", 1), paged("/repos/ann/a/pulls", 1, state_all),
          paged("/repos/src-kestrune/a/pulls", 1, state_all)},
         "[open]: None: theirs: https://h/p/theirs: Has been deleted:fix: src-kestrune/a:master\n"
         "[open]: None: mine: https://h/p/mine: ann/a:fix: src-kestrune/a:master\n",
         "",
         0},
        {"refused parent pages are reported bare and the listing goes on",
         "gitee",
         {{"/user", R"({"login": "ann"})"}, {"/user/repos", repos}, {"/repos/ann/a/pulls", "[" + mine + "]"}},
         {"show", "pr", "-c", "title"},
         {"/user" + kQuery, paged("/user/repos", 1), paged("/repos/ann/a/pulls", 1, state_all),
          paged("/repos/src-kestrune/a/pulls", 1, state_all), paged("/repos/src-kestrune/a/pulls", 1, state_all),
          paged("/repos/src-kestrune/a/pulls", 1, state_all)},
         "mine\n",
         "request http://127.0.0.1:{port}/repos/src-kestrune/a/pulls?access_token=***&page=1&per_page=3&state=all "
         "failed: status code: 404: reason: Not Found\n",
         0},
        {"named repository refused: empty listing, status 0",
         "gitee",
         {{"/user", R"({"login": "ann"})"}},
         {"show", "pr", "-name", "nobody/none", "-category", "author", "-state", "open", "-j", "-p"},
         {"/user" + kQuery, paged("/repos/nobody/none/pulls", 1, "&state=open&author=ann"),
          paged("/repos/nobody/none/pulls", 1, "&state=open&author=ann"),
          paged("/repos/nobody/none/pulls", 1, "&state=open&author=ann")},
         "[]\n",
         "request "
         "http://127.0.0.1:{port}/repos/nobody/none/pulls?access_token=***&page=1&per_page=3&state=open&author=ann "
         "failed: status code: 404: reason: Not Found\n",
         0},
        {"a zone letter instead of an offset",
         "gitee",
         {{"/user", R"({"login": "ann"})"},
          {"/repos/ann/a/pulls", "[" + pull("z", "2024-05-01T10:20:13Z", "null") + "]"}},
         {"show", "pr", "-name", "ann/a", "-j"},
         {"/user" + kQuery, paged("/repos/ann/a/pulls", 1, state_all)},
         "",
         "vantle: error: created_at \"2024-05-01T10:20:13Z\" does not match the form %Y-%m-%dT%H:%M:%S+hh:mm\n",
         1},
    });
}

TEST(ShowE2E, Project) {
    const std::string repos =
        R"([{"full_name": "ann/a", "human_name": "ann/a", "public": true, "homepage": "https://p/a"},)"
        R"( {"full_name": "kestrune/x", "human_name": "kestrune/x", "public": false, "html_url": "https://h/x"},)"
        R"( {"full_name": "anna/b", "human_name": "anna/b", "public": false, "html_url": "https://h/b"}])";
    run_cases({
        {"-create: pages first, then the user; prefix test",
         "gitcode",
         {{"/user/repos", repos},
          {paged("/user/repos", 2, "&sort=pushd&direction=desc"), "[]"},
          {"/user", R"({"login": "ann"})"}},
         {"show", "proj", "-create", "-s", "pushd", "-d", "desc"},
         {paged("/user/repos", 1, "&sort=pushd&direction=desc"), paged("/user/repos", 2, "&sort=pushd&direction=desc"),
          "/user" + kQuery},
         "[public]: ann/a: ann/a: https://p/a\n[private]: anna/b: anna/b: https://h/b\n",
         "",
         0},
        {"nothing to list, JSON",
         "gitee",
         {{"/user/repos", "[]"}},
         {"show", "proj", "-j"},
         {paged("/user/repos", 1, "&sort=full_name")},
         "[]",
         "",
         0},
    });
}

TEST(ShowE2E, ReaderClosingThePipeEarlyEndsQuietly) {
    FakeService service;
    const std::string long_name = "kestrune/" + std::string(2000, 'n');
    const std::string three =
        "[" + repo(long_name, true) + "," + repo(long_name, true) + "," + repo(long_name, true) + "]";
    service.on("GET", "/orgs/kestrune/repos", three);
    service.on("GET", paged("/orgs/kestrune/repos", 2), "[]");
    Sandbox box(service.base_url());
    box.set_token(kToken, "gitee");
    const RunResult result = box.run_with_early_close({"show", "repo", "-p"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, M + "state    full_name" + std::string(long_name.size() - 8, ' ') + "url" +
                              std::string(10 + long_name.size() - 3, ' ') + X + "\n");
}

}  // namespace
