// `-limit N` on the four listings: the first N items of what the listing would show, in every
// output mode, with no page asked for past those that hold them (show pr cuts after sorting).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "constants/vocabulary.h"
#include "e2e_cases.h"

using namespace e2e;

namespace {

// Page <n> of a listing with the sandbox's page size of 3, and the listing's own parameters.
std::string paged(const std::string& path, int n, const std::string& tail = "") {
    // The result is compared with the request the program sends, so the parameters must stand in
    // the order it uses: page, page size, then the listing's own. A tail has to bring its own
    // leading "&", as "&sort=full_name" does.
    return path + kQuery + "&page=" + std::to_string(n) + "&per_page=3" + tail;
}

// The owner part stands in full_name alone, so a row can tell which column was printed: repo("a")
// gives ann/a under -c full_name and a under -c human_name.
std::string repo(const std::string& name) {
    return R"({"full_name": "ann/)" + name + R"(", "human_name": ")" + name + R"(", "public": true, "html_url": "u"})";
}

// Serves both as a page of the service and as the expected text of -j, so key order and the spaces
// after colons and commas have to match what the program writes. A body longer than its opening
// bracket already holds an item and needs a separator first.
std::string list(const std::vector<std::string>& names) {
    std::string body = "[";
    for (const auto& name : names) body += (body.size() > 1 ? ", " : "") + repo(name);
    return body + "]";
}

// Seven repositories in pages of three at `path`.
std::vector<Answer> seven(const std::string& path, const std::string& tail = "") {
    // The third page holds one item, less than the page size of 3, and that ends the paging: a
    // listing without an effective limit asks for three pages and no fourth.
    return {{"GET", paged(path, 1, tail), list({"a", "b", "c"})},
            {"GET", paged(path, 2, tail), list({"d", "e", "f"})},
            {"GET", paged(path, 3, tail), list({"g"})}};
}

// The plain form of show repo, one line for each repository: "[public]: ann/a: u" for a, where u
// is the html_url that repo() sets.
std::string lines(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) out += "[public]: ann/" + name + ": u\n";
    return out;
}

// An issue created at 10:<minute>; its page tells it from the others.
std::string issue(int number, int minute) {
    // The minute is not padded, so it needs two digits: 5 would give the malformed time 10:5:00Z.
    // Every issue lies in the namespace kestrune, so the -kestrune filter drops none of them.
    return R"({"number": )" + std::to_string(number) + R"(, "state": "open", "title": "t", "user": {"login": "bob"},)"
           R"( "assignee": null, "html_url": "u/)" + std::to_string(number) + R"(", "created_at": "2024-05-01T10:)" +
           std::to_string(minute) + R"(:00Z", "repository": {"namespace": {"name": "kestrune"}}})";
}

}  // namespace

// Pages asked for are the limit divided by 3, rounded up, and at most the three that exist: limit
// 3 needs one page, limit 4 needs two and drops e and f of the second. Refused values expect
// status 2 and no request at all.
TEST(LimitE2E, RepositoriesStopPagingAtTheLimit) {
    const std::string orgs = "/orgs/kestrune/repos";
    // The limit 99999999999999999999 is above the 64-bit range and still has to mean the whole
    // listing, not an error. Leading zeros must not count towards the length: nineteen digits
    // ending in 5 mean 5, and forty zeros before a 2 mean 2.
    run_cases({
        {"below a page: one page", "gitee", seven(orgs), {"show", "repo", "-limit", "2"}, gets({paged(orgs, 1)}),
         lines({"a", "b"}), "", 0},
        {"at a page: a full page asks for no second one", "gitee", seven(orgs), {"show", "repo", "-limit", "3"},
         gets({paged(orgs, 1)}), lines({"a", "b", "c"}), "", 0},
        {"above a page: two pages, JSON", "gitee", seven(orgs), {"show", "repo", "-limit", "4", "-j"},
         gets({paged(orgs, 1), paged(orgs, 2)}), list({"a", "b", "c", "d"}), "", 0},
        {"beyond the listing: every page", "gitee", seven(orgs), {"show", "repo", "-limit", "99999999999999999999"},
         gets({paged(orgs, 1), paged(orgs, 2), paged(orgs, 3)}), lines({"a", "b", "c", "d", "e", "f", "g"}), "", 0},
        {"leading zeros: the number after them, however many", "gitee", seven(orgs),
         {"show", "repo", "-limit", "0000000000000000005"}, gets({paged(orgs, 1), paged(orgs, 2)}),
         lines({"a", "b", "c", "d", "e"}), "", 0},
        {"leading zeros past 64 bits", "gitee", seven(orgs), {"show", "repo", "-limit", std::string(40, '0') + "2"},
         gets({paged(orgs, 1)}), lines({"a", "b"}), "", 0},
        {"zero is refused", "gitee", {}, {"show", "repo", "-limit", "0"}, {}, "", "*", 2},
        {"zeros alone are refused, however many", "gitee", {}, {"show", "repo", "-limit", std::string(19, '0')}, {},
         "", "*", 2},
        {"a word is refused", "gitee", {}, {"show", "repo", "-limit", "4x"}, {}, "", "*", 2},
        {"a negative number is refused", "gitee", {}, {"show", "repo", "-limit=-1"}, {}, "", "*", 2},
    });
}

// Without -create the items come straight from the pages, so paging can stop once the limit is
// filled. With -create an item may be dropped after it was fetched, so a full page does not prove
// that enough will remain.
TEST(LimitE2E, ProjectsStopPagingUnlessCreateFilters) {
    const std::string tail = "&sort=full_name";
    const std::string mine = "/user/repos";
    const std::string m = MAGENTA, g = GREEN, x = RESET;
    run_cases({
        {"below a page, pretty", "gitee", seven(mine, tail), {"show", "proj", "-limit", "1", "-p", "-c", "full_name"},
         gets({paged(mine, 1, tail)}), m + "full_name " + x + "\nann/a\n", "", 0},
        {"above a page", "gitee", seven(mine, tail), {"show", "proj", "-limit", "5", "-c", "human_name"},
         gets({paged(mine, 1, tail), paged(mine, 2, tail)}), "a\nb\nc\nd\ne\n", "", 0},
        {"-create filters after paging: every page, then the user", "gitee",
         [&] {
             std::vector<Answer> answers = seven(mine, tail);
             // The login equals the owner of all seven repositories, so the filter keeps each one
             // and the limit of 2 alone cuts the result to a and b. The expected requests put
             // /user after the last page.
             answers.push_back({"GET", "/user", R"({"login": "ann"})"});
             return answers;
         }(),
         {"show", "proj", "-create", "-limit", "2", "-c", "human_name"},
         gets({paged(mine, 1, tail), paged(mine, 2, tail), paged(mine, 3, tail), "/user" + kQuery}), "a\nb\n", "", 0},
    });
}

// The limit is taken of the joined list, newest first, each issue once: each pass needs no more
// items than the limit.
TEST(LimitE2E, IssuesStopPagingInEachPass) {
    // The service is asked to sort by creation time, newest first. That makes the first N items of
    // a pass its newest N, which is why a pass may stop at the limit without losing an issue that
    // belongs in the result.
    const std::string tail = "&state=all&sort=created&direction=desc";
    const std::string assigned = tail + "&filter=assigned", created = tail + "&filter=created";
    const std::string path = "/user/issues";
    // By minute the joined order is 1 (50), 5 (45), 2 (40), 3 (30), 4 (20). Issue 2 is in both
    // passes to test that it is listed once. The created pass has two items on its page, fewer
    // than 3, so no second page of it is expected.
    const std::vector<Answer> answers = {
        {"GET", "/user", R"({"login": "ann"})"},
        {"GET", paged(path, 1, assigned), "[" + issue(1, 50) + ", " + issue(2, 40) + ", " + issue(3, 30) + "]"},
        {"GET", paged(path, 2, assigned), "[" + issue(4, 20) + "]"},
        {"GET", paged(path, 1, created), "[" + issue(5, 45) + ", " + issue(2, 40) + "]"},
    };
    const auto numbers = [](const std::vector<int>& numbers) {
        std::string out;
        for (const int n : numbers) out += std::to_string(n) + "\n";
        return out;
    };
    // With limit 2 the three assigned issues of page one suffice, and 5 from the other pass takes
    // second place before 2. With limit 4 those three are too few, so page two is fetched, though
    // its issue 4 is then cut. In the -kestrune row page one alone would fill the limit of 3, yet
    // page two is asked for, since the filter runs later.
    run_cases({
        {"below a page: one page of each pass, the newest of both", "gitee", answers,
         {"show", "issue", "-limit", "2", "-c", "number"},
         gets({"/user" + kQuery, paged(path, 1, assigned), paged(path, 1, created)}), numbers({1, 5}), "", 0},
        {"above a page: the issue of both passes counts once", "gitee", answers,
         {"show", "issue", "-limit", "4", "-c", "number"},
         gets({"/user" + kQuery, paged(path, 1, assigned), paged(path, 2, assigned), paged(path, 1, created)}),
         numbers({1, 5, 2, 3}), "", 0},
        {"the whole joined list", "gitee", answers, {"show", "issue", "-limit", "9", "-c", "number"},
         gets({"/user" + kQuery, paged(path, 1, assigned), paged(path, 2, assigned), paged(path, 1, created)}),
         numbers({1, 5, 2, 3, 4}), "", 0},
        {"-kestrune filters after paging: every page", "gitee", answers,
         {"show", "issue", "-filter", "assigned", "-kestrune", "-limit", "3", "-c", "number"},
         gets({"/user" + kQuery, paged(path, 1, assigned), paged(path, 2, assigned)}), numbers({1, 2, 3}), "", 0},
    });
}

// The newest pull request can be in any repository, so the limit saves no request here: it applies
// once all of them are collected and sorted.
TEST(LimitE2E, PullRequestsAreCutAfterSorting) {
    // The day goes into the time as text and needs two digits, such as "09". The title identifies
    // the pull request in the output.
    const auto pull = [](const std::string& title, const std::string& day) {
        return R"({"title": ")" + title + R"(", "created_at": "2024-05-)" + day +
               R"(T08:00:00+08:00", "state": "open", "mergeable": null, "html_url": "u", "head": {"label": "f",)"
               R"( "repo": null}, "base": {"label": "m", "repo": {"full_name": "ann/a"}}})";
    };
    // The repository ann/a lists its older pull request first, so a cut before sorting would show:
    // the first two as served are old and newest, while the right answer for limit 2 is newest
    // (day 09) and new (day 05, from ann/b).
    const std::vector<Answer> answers = {
        {"GET", "/user", R"({"login": "ann"})"},
        {"GET", "/user/repos", R"([{"full_name": "ann/a", "fork": false}, {"full_name": "ann/b", "fork": false}])"},
        {"GET", "/repos/ann/a/pulls", "[" + pull("old", "01") + ", " + pull("newest", "09") + "]"},
        {"GET", "/repos/ann/b/pulls", "[" + pull("new", "05") + "]"},
    };
    // Both rows share this list because the requests do not depend on the limit. Each listing has
    // fewer than three items, so one page of each is enough.
    const std::vector<Request> all = gets({"/user" + kQuery, paged("/user/repos", 1),
                                           paged("/repos/ann/a/pulls", 1, "&state=all"),
                                           paged("/repos/ann/b/pulls", 1, "&state=all")});
    run_cases({
        {"below a page: the newest across repositories", "gitee", answers, {"show", "pr", "-limit", "2", "-c", "title"},
         all, "newest\nnew\n", "", 0},
        {"at the listing's size", "gitee", answers, {"show", "pr", "-limit", "3", "-c", "title"}, all,
         "newest\nnew\nold\n", "", 0},
    });
}
