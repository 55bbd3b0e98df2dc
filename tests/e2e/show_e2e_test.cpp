// The listings end to end: `vantle show repo|issue|pr|proj` against the fake service, checking the
// exact request targets the service receives and every byte the program writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "constants/vocabulary.h"
#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"

using namespace e2e;

namespace {

// The expected texts below are built from these. A title row runs from M to X, and a state cell is
// G for public, R for private and B for processing, with its padding inside the colour. As
// std::string objects they can stand at the left of a + with a literal, which two plain literals
// could not.
const std::string G = GREEN, R = RED, B = BLUE, M = MAGENTA, X = RESET;

// Page <n> of a listing with the sandbox's page size of 3, and the listing's own parameters.
std::string paged(const std::string& path, int n, const std::string& tail = "") {
    // The parameter order is part of what is checked: query, page, page size, then the listing's
    // own parameters, so a tail has to begin with its own "&". For example, paged("/user/repos",
    // 2, "&sort=pushed") gives the path, kQuery and then "&page=2&per_page=3&sort=pushed". The
    // same string serves as an expected request and, in the reply tables, as the key for one
    // particular page.
    return path + kQuery + "&page=" + std::to_string(n) + "&per_page=3" + tail;
}

// Builds one repository record by plain concatenation, so full_name must hold nothing that JSON
// would need escaped. The blanks after the colons and commas match what the program prints with
// -j, which lets the same helper produce both the service's reply and the expected output. The
// "public" flag is what turns into [public] or [private] in the state column.
std::string repo(const std::string& full_name, bool is_public) {
    return R"({"full_name": ")" + full_name + R"(", "public": )" + (is_public ? "true" : "false") +
           R"(, "html_url": "https://h/)" + full_name + R"("})";
}

// Covers paging, column choice, refusals and malformed answers for the repository listing. A page
// with fewer than three items ends the listing, and a full one leads to another request. Column
// names are checked after the first page has been fetched, so even the "bogus,,x" case expects one
// request, and the blank entry drops out of its message. Unknown names are fatal when no valid
// column is left; beside a valid one each gets a line on stderr and the status stays 0.
TEST(ShowE2E, Repos) {
    // A reply registered under the bare path answers whatever query comes with it, so several
    // cases use just this string as the key. Where pages must differ, the key is a full target
    // from paged().
    const std::string orgs = "/orgs/kestrune/repos";
    // Exactly one full page, so the program cannot know the listing is over and must ask for page
    // 2. The items are joined with a bare comma, while the -j case expects ", " between them: the
    // items come back in order, but the separators are the program's own.
    const std::string three =
        "[" + repo("kestrune/a", true) + "," + repo("kestrune/bb", false) + "," + repo("kestrune/c", true) + "]";
    run_cases({
        {"two pages, simple lines",
         "gitee",
         {{"GET", paged(orgs, 1), three}, {"GET", paged(orgs, 2), "[" + repo("kestrune/d", true) + "]"}},
         {"show", "repo"},
         gets({paged(orgs, 1), paged(orgs, 2)}),
         "[public]: kestrune/a: https://h/kestrune/a\n[private]: kestrune/bb: https://h/kestrune/bb\n"
         "[public]: kestrune/c: https://h/kestrune/c\n[public]: kestrune/d: https://h/kestrune/d\n",
         "",
         0},
        {"other organisation, pretty, chosen columns",
         "gitcode",
         {{"GET", paged("/orgs/src-kestrune/repos", 1),
           "[" + repo("src-kestrune/a", true) + "," + repo("src-kestrune/\u4e2d\u6587", false) + "]"}},
         {"show", "repo", "-owner", "src-kestrune", "-p", "-c", "url, state"},
         gets({paged("/orgs/src-kestrune/repos", 1)}),
         M + "state     url" + std::string(24, ' ') + X + "\n" + G + "[public]  " + X + "https://h/src-kestrune/a\n" +
             R + "[private] " + X + "https://h/src-kestrune/\u4e2d\u6587\n",
         "",
         0},
        {"exactly a page costs two requests; JSON as received",
         "gitee",
         {{"GET", paged(orgs, 1), three}, {"GET", paged(orgs, 2), "[]"}},
         {"show", "repo", "-j"},
         gets({paged(orgs, 1), paged(orgs, 2)}),
         "[" + repo("kestrune/a", true) + ", " + repo("kestrune/bb", false) + ", " + repo("kestrune/c", true) + "]",
         "",
         0},
        {"refused page: every attempt, token masked",
         "gitee",
         {},
         {"show", "repo"},
         gets({paged(orgs, 1), paged(orgs, 1), paged(orgs, 1)}),
         "",
         "Abnormal exit, error: request http://127.0.0.1:{port}/orgs/kestrune/repos?access_token=***&page=1&per_page=3 "
         "failed: status code: 404: reason: Not Found\n",
         1},
        {"columns naming no title: the names and the columns",
         "gitee",
         {{"GET", orgs, "[]"}},
         {"show", "repo", "-c", "bogus,,x"},
         gets({paged(orgs, 1)}),
         "",
         "Abnormal exit, error: columns \"bogus,x\" not exists; the columns are: state, full_name, url\n",
         1},
        {"a column naming no title beside one that does: each named, the rest shown",
         "gitee",
         {{"GET", orgs, "[" + repo("kestrune/a", true) + "]"}},
         {"show", "repo", "-c", "full_name,bogus,url,x\x1b[2J", "-p"},
         gets({paged(orgs, 1)}),
         M + "full_name  url" + std::string(17, ' ') + X + "\nkestrune/a https://h/kestrune/a\n",
         "vantle: no column \"bogus\"; the columns are: state, full_name, url\n"
         "vantle: no column \"x^[[2J\"; the columns are: state, full_name, url\n",
         0},
        {"a page that is not a list",
         "gitee",
         {{"GET", orgs, R"({"message": "moved"})"}},
         {"show", "repo"},
         gets({paged(orgs, 1)}),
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

// An issue of gitee's form whose times are both 10:<minute> that day.
std::string dated(int id, const std::string& minute) {
    // The minute is pasted in as text, so it needs two digits: "03" gives
    // 2024-05-01T10:03:00+08:00. Both time fields share this value, so an issue takes the same
    // place whether the listing is ordered by creation or by update.
    const std::string time = "2024-05-01T10:" + minute + ":00+08:00";
    // The id goes in as a JSON number and again as the string "number" and the end of the URL, so
    // -c number prints which issue is which. The layout follows the program's JSON output, since
    // the -j case reuses these records as its expected text.
    const std::string n = std::to_string(id);
    return R"({"id": )" + n + R"(, "number": ")" + n + R"(", "state": "open", "title": "t", "user": {"login": "ann"},)"
           R"( "html_url": "h/)" + n + R"(", "created_at": ")" + time + R"(", "updated_at": ")" + time + R"("})";
}

// The issue listing asks for /user first, then makes an assigned pass and a created pass over
// /user/issues, or a single pass when -filter is given. The passes are joined, duplicates dropped
// and the result ordered by the requested key. A refused /user stops the run before any issue
// request, after three attempts. A user record without a login is noticed later: both passes have
// already been requested when the error is reported.
TEST(ShowE2E, Issues) {
    // Belongs to the community although its enterprise is null and its namespace is spelled
    // "Src-Kestrune", so the -kestrune filter has to cope with null and ignore letter case. It has
    // no id, yet the first case receives it in both passes and expects it once, so spotting
    // duplicates cannot depend on an id being there.
    const std::string issue_in =
        R"({"number": 12, "state": "processing", "title": "\u4fee\u590d", "user": {"login": "bob"},)"
        R"( "assignee": {"login": "ann"}, "html_url": "https://h/i/12",)"
        R"( "repository": {"enterprise": null, "namespace": {"name": "Src-Kestrune"}}})";
    // The counterpart that -kestrune must drop: its namespace is elsewhere and it has no
    // enterprise key at all. Its number is a string where issue_in has an integer, and both must
    // print plainly. With no full_name in its repository, the repo column shows None.
    const std::string issue_out = R"({"number": "I3", "state": "open", "title": "t", "user": {"login": "bob"},)"
                                  R"( "assignee": null, "html_url": "https://h/i/I3",)"
                                  R"( "repository": {"namespace": {"name": "elsewhere"}}})";
    // In the merge case the assigned pass returns 1 and 3 and the created pass 2, 3 and 4. Simply
    // appending would give 1, 3, 2, 4, so the expected 1, 2, 3, 4 shows that the passes are sorted
    // together after the second 3 is dropped. The created pass fills its page, so a second page is
    // requested for it alone. The sort word depends on the service: created_at for gitcode,
    // created for gitee.
    run_cases({
        {"gitcode: user first, assigned then created, sort word with _at; an issue of both passes once",
         "gitcode",
         {{"GET", "/user", R"({"login": "ann"})"}, {"GET", "/user/issues", "[" + issue_in + "]"}},
         {"show", "issue"},
         gets({"/user" + kQuery, paged("/user/issues", 1, "&state=all&sort=created_at&direction=desc&filter=assigned"),
               paged("/user/issues", 1, "&state=all&sort=created_at&direction=desc&filter=created")}),
         "[processing]: 12: \u4fee\u590d: bob: https://h/i/12\n",
         "",
         0},
        {"both passes ordered as one list by the key asked for, each issue once",
         "gitee",
         {{"GET", "/user", R"({"login": "ann"})"},
          {"GET", paged("/user/issues", 1, "&state=all&sort=updated&direction=asc&filter=assigned"),
           "[" + dated(1, "01") + ", " + dated(3, "03") + "]"},
          {"GET", paged("/user/issues", 1, "&state=all&sort=updated&direction=asc&filter=created"),
           "[" + dated(2, "02") + ", " + dated(3, "03") + ", " + dated(4, "04") + "]"},
          {"GET", paged("/user/issues", 2, "&state=all&sort=updated&direction=asc&filter=created"), "[]"}},
         {"show", "issue", "-s", "updated", "-d", "asc", "-c", "number"},
         gets({"/user" + kQuery, paged("/user/issues", 1, "&state=all&sort=updated&direction=asc&filter=assigned"),
               paged("/user/issues", 1, "&state=all&sort=updated&direction=asc&filter=created"),
               paged("/user/issues", 2, "&state=all&sort=updated&direction=asc&filter=created")}),
         "1\n2\n3\n4\n",
         "",
         0},
        {"-j: the joined list as received, each issue once",
         "gitee",
         {{"GET", "/user", R"({"login": "ann"})"},
          {"GET", paged("/user/issues", 1, "&state=all&sort=created&direction=desc&filter=assigned"),
           "[" + dated(3, "03") + "]"},
          {"GET", paged("/user/issues", 1, "&state=all&sort=created&direction=desc&filter=created"),
           "[" + dated(3, "03") + ", " + dated(1, "01") + "]"}},
         {"show", "issue", "-j"},
         gets({"/user" + kQuery, paged("/user/issues", 1, "&state=all&sort=created&direction=desc&filter=assigned"),
               paged("/user/issues", 1, "&state=all&sort=created&direction=desc&filter=created")}),
         "[" + dated(3, "03") + ", " + dated(1, "01") + "]",
         "",
         0},
        {"gitee: one pass, options passed on, community filter",
         "gitee",
         {{"GET", "/user", R"({"login": "ann"})"},
          {"GET", "/user/issues", "[" + issue_in + ", " + issue_out + "]"}},
         {"show", "issue", "-filter", "created", "-s", "updated", "-d", "asc", "-state", "progressing", "-kestrune",
          "-p"},
         gets({"/user" + kQuery,
               paged("/user/issues", 1, "&state=progressing&sort=updated&direction=asc&filter=created")}),
         M + "state        number title login url" + std::string(11, ' ') + X + "\n" + B + "[processing] " + X +
             "12     \u4fee\u590d  bob   https://h/i/12\n",
         "",
         0},
        {"-c names the repository column, not shown by default, in the table's order",
         "gitee",
         {{"GET", "/user", R"({"login": "ann"})"},
          {"GET", "/user/issues",
           "[" + replace_all(issue_in, R"("enterprise": null,)", R"("full_name": "src-kestrune/x", "enterprise": null,)") +
               ", " + issue_out + "]"}},
         {"show", "issue", "-filter", "created", "-c", "repo,number"},
         gets({"/user" + kQuery, paged("/user/issues", 1, "&state=all&sort=created&direction=desc&filter=created")}),
         "12: src-kestrune/x\nI3: None\n",
         "",
         0},
        {"a user record without login",
         "gitee",
         {{"GET", "/user", R"({"name": "Ann"})"}, {"GET", "/user/issues", "[]"}},
         {"show", "issue", "-j"},
         gets({"/user" + kQuery, paged("/user/issues", 1, "&state=all&sort=created&direction=desc&filter=assigned"),
               paged("/user/issues", 1, "&state=all&sort=created&direction=desc&filter=created")}),
         "",
         "vantle: error: an item of the service's answer has no 'login'\n",
         1},
        {"refused current user: every attempt, no issue request, token masked",
         "gitcode",
         {{"GET", "/user/issues", "[" + issue_in + "]"}},
         {"show", "issue", "-p"},
         gets({"/user" + kQuery, "/user" + kQuery, "/user" + kQuery}),
         "",
         "Abnormal exit, error: request http://127.0.0.1:{port}/user?access_token=*** failed: status code: 404: "
         "reason: Not Found\n",
         1},
    });
}

std::string pull(const std::string& title, const std::string& created_at, const std::string& head_repo) {
    // head_repo is raw JSON, either an object or the word null, and null is shown as "Has been
    // deleted" before the head label. The base is src-kestrune/a unless a case rewrites it with
    // replace_all. Title has to stay the first key, because two cases insert a number by replacing
    // the opening {"title" text; without that number the column prints None, as the null mergeable
    // does.
    return R"({"title": ")" + title + R"(", "created_at": ")" + created_at +
           R"(", "state": "open", "mergeable": null, "html_url": "https://h/p/)" + title +
           R"(", "head": {"label": "fix", "repo": )" + head_repo +
           R"(}, "base": {"label": "master", "repo": {"full_name": "src-kestrune/a", "namespace": {"path": "src-kestrune"}}}})";
}

// The pull request listing fetches the user, then the user's repositories unless -name gives one,
// then the pulls of each chosen repository, and prints the newest first. A fork brings in its
// parent as well. Unlike a refused repository page, refused pulls do not abort: after three
// attempts the failure is written without the "Abnormal exit" prefix, the other repositories are
// still listed, and the status becomes 1.
TEST(ShowE2E, PullRequests) {
    // ann/a is a fork, so it and its parent are both asked for pulls, while bob/b belongs to
    // someone else and must cost no request. Two items are less than a page, so /user/repos is
    // requested once.
    const std::string repos = R"([{"full_name": "ann/a", "fork": true, "namespace": {"path": "ann"},)"
                              R"( "parent": {"full_name": "src-kestrune/a", "namespace": {"path": "src-kestrune"}}},)"
                              R"( {"full_name": "bob/b", "fork": false}])";
    // The fraction in this time is deliberate data: it has to compare correctly with the plain
    // seconds in theirs. This pull is the older of the two but is fetched first, so printing it
    // last shows that the output is sorted by time and not left in request order.
    const std::string mine = pull("mine", "2024-05-01T10:20:13.185+08:00", R"({"full_name": "ann/a"})");
    const std::string theirs = pull("theirs", "2024-05-02T08:00:00+08:00", "null");
    // This is what is sent when -state is absent. A category adds the login after it, so -category
    // tester as ann gives "&state=all&tester=ann".
    const std::string state_all = "&state=all";
    // In the -kestrune case ann/a lies outside and is skipped, but its parent is asked, and ann/k
    // is asked because its namespace path is kestrune. The base of each pull is then checked too:
    // "elsewhere" has its base rewritten to ann and disappears, although its date would have put
    // it first. The two left print as kept (3 May) and upstream (2 May). For an empty result, -j
    // with -p ends in a newline, while -j alone does not.
    run_cases({
        {"own repository, then its parent, newest first",
         "gitcode",
         {{"GET", "/user", R"({"login": "ann"})"},
          {"GET", "/user/repos", repos},
          {"GET", "/repos/ann/a/pulls", "[" + mine + "]"},
          {"GET", "/repos/src-kestrune/a/pulls", "[" + theirs + "]"}},
         {"show", "pr"},
         gets({"/user" + kQuery, paged("/user/repos", 1), paged("/repos/ann/a/pulls", 1, state_all),
               paged("/repos/src-kestrune/a/pulls", 1, state_all)}),
         "[open]: None: theirs: https://h/p/theirs: Has been deleted:fix: src-kestrune/a:master\n"
         "[open]: None: mine: https://h/p/mine: ann/a:fix: src-kestrune/a:master\n",
         "",
         0},
        {"refused parent pages are reported bare, the listing goes on and ends with status 1",
         "gitee",
         {{"GET", "/user", R"({"login": "ann"})"},
          {"GET", "/user/repos", repos},
          {"GET", "/repos/ann/a/pulls", "[" + mine + "]"}},
         {"show", "pr", "-c", "title"},
         gets({"/user" + kQuery, paged("/user/repos", 1), paged("/repos/ann/a/pulls", 1, state_all),
               paged("/repos/src-kestrune/a/pulls", 1, state_all), paged("/repos/src-kestrune/a/pulls", 1, state_all),
               paged("/repos/src-kestrune/a/pulls", 1, state_all)}),
         "mine\n",
         "request http://127.0.0.1:{port}/repos/src-kestrune/a/pulls?access_token=***&page=1&per_page=3&state=all "
         "failed: status code: 404: reason: Not Found\n",
         1},
        {"named repository refused: empty listing, status 1",
         "gitee",
         {{"GET", "/user", R"({"login": "ann"})"}},
         {"show", "pr", "-name", "nobody/none", "-category", "author", "-state", "open", "-j", "-p"},
         gets({"/user" + kQuery, paged("/repos/nobody/none/pulls", 1, "&state=open&author=ann"),
               paged("/repos/nobody/none/pulls", 1, "&state=open&author=ann"),
               paged("/repos/nobody/none/pulls", 1, "&state=open&author=ann")}),
         "[]\n",
         "request "
         "http://127.0.0.1:{port}/repos/nobody/none/pulls?access_token=***&page=1&per_page=3&state=open&author=ann "
         "failed: status code: 404: reason: Not Found\n",
         1},
        {"-kestrune with -category assignee: outside repositories cost no request, bases filtered",
         "gitee",
         {{"GET", "/user", R"({"login": "ann"})"},
          {"GET", "/user/repos",
           R"([{"full_name": "ann/a", "fork": true, "namespace": {"path": "ann"},)"
           R"( "parent": {"full_name": "src-kestrune/a", "namespace": {"path": "src-kestrune"}}},)"
           R"( {"full_name": "ann/k", "fork": false, "namespace": {"path": "kestrune"}}])"},
          {"GET", "/repos/src-kestrune/a/pulls", "[" + pull("upstream", "2024-05-02T08:00:00+08:00", "null") + "]"},
          {"GET", "/repos/ann/k/pulls",
           "[" + replace_all(pull("elsewhere", "2024-05-04T08:00:00+08:00", "null"), "src-kestrune", "ann") + ", " +
               pull("kept", "2024-05-03T08:00:00+08:00", "null") + "]"}},
         {"show", "pr", "-kestrune", "-category", "assignee", "-c", "title,base"},
         gets({"/user" + kQuery, paged("/user/repos", 1),
               paged("/repos/src-kestrune/a/pulls", 1, "&state=all&assignee=ann"),
               paged("/repos/ann/k/pulls", 1, "&state=all&assignee=ann")}),
         "kept: src-kestrune/a:master\nupstream: src-kestrune/a:master\n",
         "",
         0},
        {"-category tester asks for the user as tester; JSON as received",
         "gitcode",
         {{"GET", "/user", R"({"login": "ann"})"},
          {"GET", "/user/repos", R"([{"full_name": "ann/a", "fork": false, "namespace": {"path": "ann"}}])"},
          {"GET", "/repos/ann/a/pulls", "[" + mine + "]"}},
         {"show", "pr", "-category", "tester", "-j"},
         gets({"/user" + kQuery, paged("/user/repos", 1), paged("/repos/ann/a/pulls", 1, "&state=all&tester=ann")}),
         "[" + mine + "]",
         "",
         0},
        {"-c number,repo: the number and the base repository, shown only when named",
         "gitee",
         {{"GET", "/user", R"({"login": "ann"})"},
          {"GET", "/repos/ann/a/pulls",
           "[" + replace_all(pull("n", "2024-05-02T10:20:13Z", "null"), R"({"title")", R"({"number": 7, "title")") +
               ", " + pull("z", "2024-05-01T10:20:13Z", "null") + "]"}},
         {"show", "pr", "-name", "ann/a", "-c", "repo,number,title"},
         gets({"/user" + kQuery, paged("/repos/ann/a/pulls", 1, state_all)}),
         "n: 7: src-kestrune/a\nz: None: src-kestrune/a\n",
         "",
         0},
        {"-p with a column past the titles: the last one shown ends the title line",
         "gitee",
         {{"GET", "/user", R"({"login": "ann"})"},
          {"GET", "/repos/ann/a/pulls",
           "[" + replace_all(pull("n", "2024-05-02T10:20:13Z", "null"), R"({"title")", R"({"number": 7, "title")") +
               ", " + pull("z", "2024-05-01T10:20:13Z", "null") + "]"}},
         {"show", "pr", "-name", "ann/a", "-c", "title,number", "-p"},
         gets({"/user" + kQuery, paged("/repos/ann/a/pulls", 1, state_all)}),
         M + "title number" + X + "\nn     7\nz     None\n",
         "",
         0},
        {"a zone letter instead of an offset",
         "gitee",
         {{"GET", "/user", R"({"login": "ann"})"},
          {"GET", "/repos/ann/a/pulls", "[" + pull("z", "2024-05-01T10:20:13Z", "null") + "]"}},
         {"show", "pr", "-name", "ann/a", "-c", "title"},
         gets({"/user" + kQuery, paged("/repos/ann/a/pulls", 1, state_all)}),
         "z\n",
         "",
         0},
    });
}

// Full names from the service go into request paths: each owner and name must be one path segment,
// or the repository is refused with a line, the listing goes on and ends with status 1.
TEST(ShowE2E, PullRequestsOfRepositoriesWithUnsafeNames) {
    const auto mine = [](const std::string& full_name) {
        // The name goes through dump(), which adds the quotes and escapes the \x01 byte; pasted in
        // raw, that byte would make the whole reply invalid JSON. The namespace is ann, the login
        // of the test user, so the repository counts as the user's own and gets as far as the name
        // check.
        return R"({"full_name": )" + nlohmann::ordered_json(full_name).dump() + R"(, "fork": false, "namespace": {"path": "ann"}})";
    };
    const auto refused = [](const std::string& shown) {
        // One line per refused repository, with the name in printable form and not JSON-escaped.
        // It is the whole of the expected stderr, so a second report or a retry message would fail
        // the case.
        return "refused repository \"" + shown + "\": its owner and name must be one path segment each\n";
    };
    const std::string ok = pull("ok", "2024-05-01T10:20:13+08:00", "null");
    // Pairs of the name as received and the name as reported; they differ only for the control
    // byte, shown as ^A. Each breaks the one-segment rule in its own way: extra slashes, a dot-dot
    // name, "?" or "#" ending the path early, percent escapes that decode to dots, a blank, a
    // control byte, and an empty name after the slash.
    const std::vector<std::pair<std::string, std::string>> unsafe = {
        {"ann/../../../user/keys?x=", "ann/../../../user/keys?x="},
        {"ann/a/b", "ann/a/b"},
        {"ann/..", "ann/.."},
        {"ann/q?x=1", "ann/q?x=1"},
        {"ann/h#x", "ann/h#x"},
        {"ann/%2e%2e", "ann/%2e%2e"},
        {"ann/a b", "ann/a b"},
        {"ann/c\x01", "ann/c^A"},
        {"ann/", "ann/"},
    };
    std::vector<Case> cases;
    for (const auto& [full_name, shown] : unsafe) {
        // The refused name sits in the middle, so the request for ann/ok2 proves that the loop
        // carries on past it. Three repositories fill a page, which is why page 2 needs its own
        // empty reply. No pulls request for the refused name is expected, because the check comes
        // before anything is sent. The status is 1 even though "ok" is listed.
        cases.push_back({"an unsafe name between two safe ones: " + shown,
                         "gitee",
                         {{"GET", "/user", R"({"login": "ann"})"},
                          {"GET", "/user/repos", "[" + mine("ann/ok") + ", " + mine(full_name) + ", " + mine("ann/ok2") + "]"},
                          {"GET", paged("/user/repos", 2), "[]"},
                          {"GET", "/repos/ann/ok/pulls", "[" + ok + "]"},
                          {"GET", "/repos/ann/ok2/pulls", "[]"}},
                         {"show", "pr", "-c", "title"},
                         gets({"/user" + kQuery, paged("/user/repos", 1), paged("/user/repos", 2),
                               paged("/repos/ann/ok/pulls", 1, "&state=all"), paged("/repos/ann/ok2/pulls", 1, "&state=all")}),
                         "ok\n",
                         refused(shown),
                         1});
    }
    // The parent's name comes from a nested record, so it needs the same check as the repository's
    // own name. The fork itself is fine and is still asked for pulls; only its parent is refused.
    // With one repository on the page there is no second page to request.
    cases.push_back({"a fork's parent with an unsafe name",
                     "gitcode",
                     {{"GET", "/user", R"({"login": "ann"})"},
                      {"GET", "/user/repos",
                       R"([{"full_name": "ann/ok", "fork": true, "namespace": {"path": "ann"},)"
                       R"( "parent": {"full_name": "src-kestrune/../../user", "namespace": {"path": "src-kestrune"}}}])"},
                      {"GET", "/repos/ann/ok/pulls", "[" + ok + "]"}},
                     {"show", "pr", "-c", "title"},
                     gets({"/user" + kQuery, paged("/user/repos", 1), paged("/repos/ann/ok/pulls", 1, "&state=all")}),
                     "ok\n",
                     refused("src-kestrune/../../user"),
                     1});
    run_cases(cases);
}

// The project listing always sends a sort, full_name by default, and adds a direction only when a
// non-empty one is given. Items print in the order received, so "anna/b" stays after "kestrune/x"
// despite the sort word. With -create the user is requested after the last page, since the login
// is needed only to filter what was fetched. A refused page aborts after three attempts with
// nothing on stdout.
TEST(ShowE2E, Project) {
    // Three items fill the page, so the cases that use this list also supply an empty page 2.
    // "anna/b" is there because its owner starts with "ann": -create has to compare the whole part
    // before the slash, as a prefix test would let it through. ann/a has a homepage and no
    // html_url, and the gitcode case expects that homepage as its URL.
    const std::string repos =
        R"([{"full_name": "ann/a", "human_name": "ann/a", "public": true, "homepage": "https://p/a"},)"
        R"( {"full_name": "kestrune/x", "human_name": "kestrune/x", "public": false, "html_url": "https://h/x"},)"
        R"( {"full_name": "anna/b", "human_name": "anna/b", "public": false, "html_url": "https://h/b"}])";
    run_cases({
        {"-create: pages first, then the user; owned means the owner part is the login",
         "gitcode",
         {{"GET", "/user/repos", repos},
          {"GET", paged("/user/repos", 2, "&sort=pushed&direction=desc"), "[]"},
          {"GET", "/user", R"({"login": "ann"})"}},
         {"show", "proj", "-create", "-s", "pushed", "-d", "desc"},
         gets({paged("/user/repos", 1, "&sort=pushed&direction=desc"),
               paged("/user/repos", 2, "&sort=pushed&direction=desc"), "/user" + kQuery}),
         "[public]: ann/a: ann/a: https://p/a\n",
         "",
         0},
        {"an explicit empty direction sends none",
         "gitee",
         {{"GET", "/user/repos", repos}, {"GET", paged("/user/repos", 2, "&sort=full_name"), "[]"}},
         {"show", "proj", "-d", "", "-c", "full_name"},
         gets({paged("/user/repos", 1, "&sort=full_name"), paged("/user/repos", 2, "&sort=full_name")}),
         "ann/a\nkestrune/x\nanna/b\n",
         "",
         0},
        {"-d asc follows the sort parameter",
         "gitcode",
         {{"GET", "/user/repos", "[]"}},
         {"show", "proj", "-d", "asc", "-j"},
         gets({paged("/user/repos", 1, "&sort=full_name&direction=asc")}),
         "[]",
         "",
         0},
        {"refused page: every attempt, token masked, nothing listed",
         "gitee",
         {},
         {"show", "proj", "-p"},
         gets({paged("/user/repos", 1, "&sort=full_name"), paged("/user/repos", 1, "&sort=full_name"),
               paged("/user/repos", 1, "&sort=full_name")}),
         "",
         "Abnormal exit, error: request http://127.0.0.1:{port}/user/repos?access_token=***&page=1&per_page=3"
         "&sort=full_name failed: status code: 404: reason: Not Found\n",
         1},
        {"nothing to list, JSON",
         "gitee",
         {{"GET", "/user/repos", "[]"}},
         {"show", "proj", "-j"},
         gets({paged("/user/repos", 1, "&sort=full_name")}),
         "[]",
         "",
         0},
    });
}

// A reader that stops early, as head does, is a normal end for a listing: the program must exit
// with 0 and print no complaint about the closed pipe. The case drives the sandbox directly
// because it needs a run whose output is closed before the end.
TEST(ShowE2E, ReaderClosingThePipeEarlyEndsQuietly) {
    FakeService service;
    // The name is 2009 characters long and its URL 2019, both far beyond the 200-cell limit, so
    // each row is long and both columns are cut. In the title row, state takes 9 cells ("[public]"
    // and a blank), full_name is padded to 201 (200 and a blank) and url to 200.
    const std::string long_name = "kestrune/" + std::string(2000, 'n');
    const std::string three =
        "[" + repo(long_name, true) + "," + repo(long_name, true) + "," + repo(long_name, true) + "]";
    service.on("GET", "/orgs/kestrune/repos", three);
    // The first page is full, so a second is requested; this empty reply ends the listing there
    // instead of repeating the bare path's three items.
    service.on("GET", paged("/orgs/kestrune/repos", 2), "[]");
    Sandbox box(service.base_url());
    box.set_token(kToken, "gitee");
    // The expected output is the title row alone, with none of the three data rows, so the pipe is
    // closed while there is still something left to write.
    const RunResult result = box.run_with_early_close({"show", "repo", "-p"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Both long columns are cut to 200 columns.
    EXPECT_EQ(result.out, M + "state    full_name" + std::string(201 - 9, ' ') + "url" + std::string(200 - 3, ' ') + X + "\n");
}

}  // namespace
