// `vantle show pr`: gathering over repositories and fork parents, filters, failures that are
// reported and passed over, ordering by creation time, rows.

#include <gtest/gtest.h>

#include <algorithm>

#include "constants/vocabulary.h"
#include "show/pull_requests.h"
#include "show_harness.h"

using namespace show_test;

namespace {

const std::string M = MAGENTA, X = RESET;
const std::string kUserUrl = kApiUrl + "/user" + kQuery;

ShowPullRequestOptions pr_options(const Json& given = Json::object()) {
    return parsed_options<ShowPullRequestOptions>({"show", "pr"}, given);
}

// Unlike the address used by `show proj`, this listing carries no sort parameter. The page size is
// again 2, so a full page is followed by another request.
std::string repos_url(int page) {
    return kApiUrl + "/user/repos" + kQuery + "&page=" + std::to_string(page) + "&per_page=2";
}

// The token is a parameter so that the same function can build both the address that is requested
// and, with "***", the masked form that appears in messages. The role filter, when there is one,
// follows the state in `tail`.
std::string pulls_url(const std::string& full_name, int page = 1, const std::string& tail = "&state=all",
                      const std::string& token = kToken) {
    return kApiUrl + "/repos/" + full_name + "/pulls?access_token=" + token + "&page=" + std::to_string(page) +
           "&per_page=2" + tail;
}

// The namespace path is the part before the slash, "ann" for "ann/a". The parent key is present
// but null, so a test that wants it missing has to erase it.
Json repo(const std::string& full_name, const Json& fork = false) {
    return Json{{"full_name", full_name},
                {"namespace", {{"path", full_name.substr(0, full_name.find('/'))}}},
                {"fork", fork},
                {"parent", nullptr}};
}

// `parent` may be null, which stands for a fork whose origin is not given.
Json fork_of(const std::string& full_name, const Json& parent) {
    Json out = repo(full_name, true);
    out["parent"] = parent;
    return out;
}

// `base_path` fills both the target's full name and its namespace, so "kestrune" gives the target
// "kestrune/a" in namespace "kestrune". The head side is the same for each pull request.
Json pull(const std::string& title, const std::string& created_at, const std::string& base_path = "src-kestrune") {
    return Json{
        {"title", title},
        {"created_at", created_at},
        {"state", "open"},
        {"mergeable", true},
        {"html_url", "u/" + title},
        {"head", {{"label", "fix"}, {"repo", {{"full_name", "ann/a"}, {"namespace", {{"path", "ann"}}}}}}},
        {"base",
         {{"label", "master"}, {"repo", {{"full_name", base_path + "/a"}, {"namespace", {{"path", base_path}}}}}}}};
}

// A harness whose user is ann and whose user repository list is `pages`.
void script_user(CommandHarness& harness, const std::vector<std::vector<Json>>& pages) {
    harness.fake->on("GET", kUserUrl, R"({"login": "ann"})");
    // Pages are numbered from 1, so pages[0] answers page=1. The caller must add an empty last
    // page when the one before it holds two repositories, or the command asks for a page that has
    // no answer.
    for (size_t n = 0; n < pages.size(); ++n)
        harness.fake->on("GET", repos_url(static_cast<int>(n + 1)), page(pages[n]));
}

std::vector<std::string> titles_of(const std::string& json_out) {
    std::vector<std::string> titles;
    for (const auto& item : Json::parse(json_out)) titles.push_back(item.at("title"));
    return titles;
}

TEST(ShowPullRequests, GathersOwnRepositoriesAndForkParentsEachOnce) {
    CommandHarness harness;
    const Json upstream{{"full_name", "src-kestrune/a"}, {"namespace", {{"path", "src-kestrune"}}}};
    Json no_parent_key = repo("ann/d", true);
    no_parent_key.erase("parent");
    // Traced for the login ann: ann/a brings in its parent src-kestrune/a; bob/z and anna/b have
    // other owners and are passed over; ann/c and ann/d have no usable parent and count alone.
    // ann/f is first reached as the parent of ann/e, so its own entry later adds no request, and
    // neither does the parent of ann/a2, which was visited at the start.
    script_user(harness, {{fork_of("ann/a", upstream), repo("bob/z", true)},
                          {repo("anna/b"), fork_of("ann/c", nullptr)},
                          {no_parent_key, fork_of("ann/e", repo("ann/f"))},
                          {repo("ann/f"), fork_of("ann/a2", upstream)},
                          {}});
    // An address without a query answers requests for that path whatever their parameters. anna/b
    // gets an answer too, so a wrong request for it would show up in the URL list below.
    for (const char* name : {"ann/a", "src-kestrune/a", "anna/b", "ann/c", "ann/d", "ann/e", "ann/f", "ann/a2"})
        harness.fake->on("GET", kApiUrl + "/repos/" + name + "/pulls", "[]");
    const Outcome outcome = run_command<PullRequests>(harness, pr_options());
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.err, "");
    // The user is requested first here, since ownership decides which repositories are visited,
    // and the whole repository list is read before the first pull request page.
    EXPECT_EQ(harness.urls(),
              (std::vector<std::string>{kUserUrl, repos_url(1), repos_url(2), repos_url(3), repos_url(4), repos_url(5),
                                        pulls_url("ann/a"), pulls_url("src-kestrune/a"), pulls_url("ann/c"), pulls_url("ann/d"), pulls_url("ann/e"), pulls_url("ann/f"),
                                        pulls_url("ann/a2")}));
}

TEST(ShowPullRequests, CommunityOptionSkipsOtherRepositoriesWithoutARequestAndFiltersBases) {
    CommandHarness harness;
    const Json upstream{{"full_name", "src-kestrune/a"}, {"namespace", {{"path", "src-kestrune"}}}};
    // ann/k is ann's by its full name but lies in the community by its namespace, so it is
    // fetched. This keeps the two checks apart: ownership does not follow from the namespace path.
    Json in_org = repo("ann/k");
    in_org["namespace"]["path"] = "kestrune";
    // A repository without a namespace counts as outside the community and is skipped; it is not
    // an error.
    Json without_namespace = repo("ann/n");
    without_namespace.erase("namespace");
    // ann/x is visited (without a request) before it shows up as a parent, so it is not fetched then either.
    script_user(
        harness,
        {{repo("ann/x"), fork_of("ann/a", upstream)}, {in_org, without_namespace}, {fork_of("ann/y", repo("ann/x"))}});
    // Two items make a full page, so page 2 is requested although one of them is dropped by the
    // filter. Paging depends on what was received, not on what was kept.
    harness.fake->on(
        "GET", pulls_url("src-kestrune/a"),
        page({pull("kept", "2024-01-01T00:00:00+08:00"), pull("other base", "2024-01-02T00:00:00+08:00", "ann")}));
    harness.fake->on("GET", pulls_url("src-kestrune/a", 2), "[]");
    // With its target repository gone, a pull request can't be shown to aim at the community, so
    // the filter drops it even though ann/k itself qualifies.
    Json deleted_base = pull("deleted base", "2024-01-03T00:00:00+08:00");
    deleted_base["base"]["repo"] = nullptr;
    harness.fake->on("GET", pulls_url("ann/k"), page({deleted_base}));
    const Outcome outcome = run_command<PullRequests>(harness, pr_options({{"kestrune", true}, {"json", true}}));
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(harness.urls(),
              (std::vector<std::string>{kUserUrl, repos_url(1), repos_url(2), repos_url(3), pulls_url("src-kestrune/a"),
                                        pulls_url("src-kestrune/a", 2), pulls_url("ann/k")}));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(titles_of(outcome.out), std::vector<std::string>{"kept"});
}

TEST(ShowPullRequests, NamedRepositoryAndCategorySuffix) {
    struct NameCase {
        std::string name;
        Json given;
        std::vector<std::string> urls;
        // The default suits the cases that only look at the requests: one empty page ends the
        // listing at once.
        std::vector<std::string> pages = {"[]"};  // the named repository's pages, in order
        // A listing without rows still prints a single newline.
        std::string out = "\n";
    };
    const std::string x = "someone/x";
    Json deleted_base = pull("deleted target", "2024-01-05T00:00:00+08:00");
    deleted_base["base"]["repo"] = nullptr;
    // The target's full name still starts with "src-kestrune", so this item is dropped only if the
    // filter reads the namespace and not the name.
    Json no_namespace = pull("target without namespace", "2024-01-06T00:00:00+08:00");
    no_namespace["base"]["repo"].erase("namespace");
    // The login is looked up in each case, even where no role uses it. Categories other than "all"
    // add a parameter named after the role with the login as its value, as in "&author=ann". Under
    // -kestrune the named repository is fetched whoever owns it, and the filter then works on the
    // targets: of five pull requests on three pages, those aimed at kestrune and src-kestrune
    // remain, printed newest first.
    const std::vector<NameCase> cases = {
        {"all sends no role, the login is still looked up", {{"repo_name", x}}, {kUserUrl, pulls_url(x)}},
        {"author", {{"repo_name", x}, {"category", "author"}}, {kUserUrl, pulls_url(x, 1, "&state=all&author=ann")}},
        {"assignee and state",
         {{"repo_name", x}, {"category", "assignee"}, {"state", "merged"}},
         {kUserUrl, pulls_url(x, 1, "&state=merged&assignee=ann")}},
        {"tester", {{"repo_name", x}, {"category", "tester"}}, {kUserUrl, pulls_url(x, 1, "&state=all&tester=ann")}},
        {"named repository of any owner is fetched under -kestrune",
         {{"repo_name", x}, {"kestrune", true}},
         {kUserUrl, pulls_url(x)}},
        {"named repository under -kestrune: only community targets are listed",
         {{"repo_name", x}, {"kestrune", true}, {"columns", "title"}},
         {kUserUrl, pulls_url(x), pulls_url(x, 2), pulls_url(x, 3)},
         {page({pull("to kestrune", "2024-01-01T00:00:00+08:00", "kestrune"),
                pull("to someone", "2024-01-02T00:00:00+08:00", "someone")}),
          page({deleted_base, pull("to src-kestrune", "2024-01-03T00:00:00+08:00")}), page({no_namespace})},
         "to src-kestrune\nto kestrune\n"},
        {"the same without -kestrune lists them all",
         {{"repo_name", x}, {"columns", "title"}},
         {kUserUrl, pulls_url(x), pulls_url(x, 2), pulls_url(x, 3)},
         {page({pull("to kestrune", "2024-01-01T00:00:00+08:00", "kestrune"),
                pull("to someone", "2024-01-02T00:00:00+08:00", "someone")}),
          page({deleted_base, pull("to src-kestrune", "2024-01-03T00:00:00+08:00")}), page({no_namespace})},
         "target without namespace\ndeleted target\nto src-kestrune\nto someone\nto kestrune\n"},
        {"empty name gathers everything", {{"repo_name", ""}}, {kUserUrl, repos_url(1)}},
        {"absent name gathers everything", {}, {kUserUrl, repos_url(1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandHarness harness;
        // One empty repository page. Only the cases with an empty or absent name get as far as
        // requesting it.
        script_user(harness, {{}});
        // The replies are served in order for one path, so the first request gets pages[0], the
        // second pages[1], and so on. That the page numbers really advance is checked through the
        // URLs.
        std::vector<FakeTransport::Reply> replies;
        for (const std::string& body : c.pages) replies.push_back({200, "OK", body});
        harness.fake->on("GET", kApiUrl + "/repos/" + x + "/pulls", replies);
        const Outcome outcome = run_command<PullRequests>(harness, pr_options(c.given));
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(harness.urls(), c.urls);
        EXPECT_EQ(outcome.out, c.out);
    }
}

// gitcode's schemas type the fork flag as an integer: 1 is a fork whose parent is visited, 0 is not.
TEST(ShowPullRequests, ForkFlagMayBeAnInteger) {
    CommandHarness harness;
    const Json upstream{{"full_name", "src-kestrune/a"}, {"namespace", {{"path", "src-kestrune"}}}};
    Json counted = fork_of("ann/a", upstream);
    counted["fork"] = 1;
    // This one keeps a complete parent, so only the flag 0 can stop src-kestrune/b from being
    // visited.
    Json not_a_fork = fork_of("ann/b", Json{{"full_name", "src-kestrune/b"}, {"namespace", {{"path", "src-kestrune"}}}});
    not_a_fork["fork"] = 0;
    script_user(harness, {{counted, not_a_fork}, {}});
    for (const char* name : {"ann/a", "src-kestrune/a", "ann/b"}) harness.fake->on("GET", pulls_url(name, 1), page({}));
    const Outcome outcome = run_command<PullRequests>(harness, pr_options({}));
    EXPECT_EQ(outcome.failure, "");
    const std::vector<std::string> urls = harness.urls();
    // The user and the two list pages come first, leaving the last three requests for pull
    // requests. A visit to src-kestrune/b would add a fourth and push ann/a out of this window.
    const std::vector<std::string> pulls(urls.end() - 3, urls.end());
    EXPECT_EQ(pulls, (std::vector<std::string>{pulls_url("ann/a"), pulls_url("src-kestrune/a"), pulls_url("ann/b")}));
}

TEST(ShowPullRequests, RefusedPageIsReportedAndTheListingGoesOn) {
    CommandHarness harness;
    const Json upstream{{"full_name", "src-kestrune/a"}, {"namespace", {{"path", "src-kestrune"}}}};
    script_user(harness, {{fork_of("ann/a", upstream), repo("ann/b")}, {}});
    // A full first page forces the request for page 2, which is refused. The two items already
    // received must survive that refusal and appear in the output.
    harness.fake->on("GET", pulls_url("ann/a", 1),
                     page({pull("a1", "2024-01-01T00:00:01+08:00"), pull("a2", "2024-01-01T00:00:02+08:00")}));
    harness.fake->on("GET", pulls_url("ann/a", 2), std::vector<FakeTransport::Reply>{{502, "Bad Gateway", ""}});
    harness.fake->on("GET", pulls_url("src-kestrune/a", 1),
                     std::vector<FakeTransport::Reply>{{404, "Not Found", "{}"}});
    harness.fake->on("GET", pulls_url("ann/b", 1), page({pull("b1", "2024-01-01T00:00:03+08:00")}));
    const Outcome outcome = run_command<PullRequests>(harness, pr_options({{"columns", "title"}}));
    EXPECT_EQ(outcome.failure, "");
    // One line for each refused request, in the order of the requests and with the token masked.
    // The command as a whole still succeeds.
    EXPECT_EQ(outcome.err, "request " + pulls_url("ann/a", 2, "&state=all", "***") +
                               " failed: status code: 502: reason: Bad Gateway\n"
                               "request " +
                               pulls_url("src-kestrune/a", 1, "&state=all", "***") +
                               " failed: status code: 404: reason: Not Found\n");
    EXPECT_EQ(outcome.out, "b1\na2\na1\n");
    // The last request went to ann/b, which proves that neither the refused second page nor the
    // refused parent ended the gathering.
    EXPECT_EQ(harness.urls().back(), pulls_url("ann/b"));
}

TEST(ShowPullRequests, FailuresOutsideOneRepositorysPagesAreNotCaught) {
    struct UncaughtCase {
        std::string name;
        std::string address;  // answered with `reply`
        FakeTransport::Reply reply;
        std::string missing;  // the URL template left out of the profile; "" leaves none out
        bool custom;
        std::string failure;
    };
    // These end the command instead of being reported and passed over. A refused pull request page
    // is tolerated, but a missing repos_pulls template is a configuration error that would affect
    // each repository, and a page that arrives but is not a list is a malformed answer, hence
    // custom is false there. In the template case the reply merely repeats the normal repository
    // page.
    const std::vector<UncaughtCase> cases = {
        {"refused current user",
         kUserUrl,
         {500, "Internal Server Error", ""},
         "",
         true,
         "request " + kApiUrl + "/user?access_token=*** failed: status code: 500: reason: Internal Server Error"},
        {"refused repository list",
         repos_url(1),
         {500, "Internal Server Error", ""},
         "",
         true,
         "request " + kApiUrl +
             "/user/repos?access_token=***&page=1&per_page=2 failed: status code: 500: reason: Internal Server Error"},
        {"no repos_pulls template",
         repos_url(1),
         {200, "OK", page({repo("ann/a")})},
         "repos_pulls",
         true,
         "read config failed: 'repos_pulls'"},
        {"a pull request page that is not a list",
         pulls_url("ann/a"),
         {200, "OK", R"({"message": "moved"})"},
         "",
         false,
         "the answer of " + pulls_url("ann/a", 1, "&state=all", "***") + " is not a list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json profile = command_profile();
        if (!c.missing.empty()) profile["api"].erase(c.missing);
        CommandHarness harness(user_content(), profile);
        script_user(harness, {{repo("ann/a")}});
        harness.fake->on("GET", kApiUrl + "/repos/ann/a/pulls", "[]");
        // Must follow the general answers above, since it replaces one of them for the address
        // under test.
        harness.fake->on("GET", c.address, std::vector<FakeTransport::Reply>{c.reply});
        const Outcome outcome = run_command<PullRequests>(harness, pr_options());
        EXPECT_EQ(outcome.custom, c.custom);
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(outcome.out, "");
        // Nothing on the error stream shows that the failure did not take the path of a skipped
        // repository, which would have written a line there.
        EXPECT_EQ(outcome.err, "");
    }
}

// A transport whose connection to one repository's pull requests breaks down.
class BrokenNetwork : public FakeTransport {
public:
    HttpResponse send(const HttpRequest& request) override {
        // Throws instead of returning a status, so there is no response to judge. The user and the
        // repository list still get their scripted answers, which places the failure in the middle
        // of gathering.
        if (request.url.find("/repos/ann/a/pulls") != std::string::npos) throw TransportError("connection reset");
        return FakeTransport::send(request);
    }
};

TEST(ShowPullRequests, NetworkFailureOfARepositoryIsNotCaught) {
    BasicCommandHarness<BrokenNetwork> harness;
    harness.fake->on("GET", kUserUrl, R"({"login": "ann"})");
    harness.fake->on("GET", repos_url(1), page({repo("ann/a")}));
    // No pull request answer is scripted because the transport throws before it would be looked
    // up. The exception's own text becomes the failure, in contrast to a refused status, which is
    // only reported.
    const Outcome outcome = run_command<PullRequests>(harness, pr_options());
    EXPECT_EQ(outcome.failure, "connection reset");
    EXPECT_FALSE(outcome.custom);
    EXPECT_EQ(outcome.out, "");
}

// Serves each page of `items` (page size 2) at the repository's pull request address; a list of
// whole pages ends with an empty one.
void script_pulls(CommandHarness& harness, const std::string& full_name, const std::vector<Json>& items) {
    // Three items give pages of 2 and 1; four give 2, 2 and an empty third; none give a single
    // empty page. `first` only advances after a full page, so it never passes the end of `items`
    // and the subtraction below can't wrap around.
    for (size_t first = 0, n = 1;; first += 2, ++n) {
        const size_t last = std::min(first + 2, items.size());
        harness.fake->on(
            "GET", pulls_url(full_name, static_cast<int>(n)),
            page(std::vector<Json>(items.begin() + static_cast<long>(first), items.begin() + static_cast<long>(last))));
        if (last - first < 2) break;
    }
}

TEST(ShowPullRequests, NewestFirstStableForEqualSecondsInEveryMode) {
    struct OrderCase {
        std::string name;
        std::vector<std::pair<std::string, std::vector<Json>>> repos;  // each one's pull requests as fetched
        std::vector<std::string> order;                                // titles after sorting
    };
    // Many pull requests of one second among others: a sort that is not stable reorders a run of
    // equal keys longer than its insertion-sort threshold.
    const auto crowded = [] {
        OrderCase c{"two dozen in one second keep their fetching order", {{"ann/a", {}}, {"ann/b", {}}}, {}};
        std::vector<std::string> same;
        const std::vector<std::string> newer = {"2024-05-03T00:00:00+08:00", "2024-05-01T10:00:01+08:00",
                                                "2024-05-02T00:00:00+08:00", "2024-06-01T00:00:00+08:00"};
        const std::vector<std::string> older = {"2024-04-01T00:00:00+08:00", "2024-05-01T09:59:59+08:00",
                                                "2023-01-01T00:00:00+08:00", "2024-04-30T23:00:00+08:00"};
        // The 24 equal items are numbered in fetching order, and newer or older ones are scattered
        // between them so that the sort has real work to do.
        for (int i = 0; i < 24; ++i) {
            // The number in the title records the fetching position, so any reordering within the
            // run is visible in the output.
            const std::string title = "same-" + std::to_string(i);
            // Three forms of one instant.
            const std::string created_at = i % 3 == 0   ? "2024-05-01T10:00:00+08:00"
                                           : i % 3 == 1 ? "2024-05-01T02:00:00Z"
                                                        : "2024-05-01T04:30:00.000+0230";
            // The first 14 go to ann/a and the other 10 to ann/b. The equal run therefore crosses
            // a repository boundary, and its order must follow the order of the repositories too.
            std::vector<Json>& fetched = c.repos[i < 14 ? 0 : 1].second;
            fetched.push_back(pull(title, created_at));
            same.push_back(title);
            // i = 1, 7, 13 and 19 add new-0 to new-3, while i = 4, 10, 16 and 22 add old-0 to
            // old-3. new-1 and old-1 lie just one second either side of the equal run.
            if (i % 6 == 1) fetched.push_back(pull("new-" + std::to_string(i / 6), newer[i / 6]));
            if (i % 6 == 4) fetched.push_back(pull("old-" + std::to_string(i / 6), older[i / 6]));
        }
        // Sorted by the times above: new-3 is from June, new-0 from 3 May, new-2 from 2 May, and
        // new-1 is one second after the run.
        c.order = {"new-3", "new-0", "new-2", "new-1"};
        c.order.insert(c.order.end(), same.begin(), same.end());
        for (const char* title : {"old-1", "old-3", "old-0", "old-2"}) c.order.push_back(title);
        return c;
    }();
    // a-old, b-same-1 and b-same-2 are all 02:00:00 UTC on 1 May, written with the offsets +08:00,
    // Z and -05:00. Comparing the texts would separate them, while comparing instants leaves them
    // in fetching order.
    const std::vector<OrderCase> cases = {
        {"repositories interleave by time; equal instants keep their order",
         {{"ann/a", {pull("a-old", "2024-05-01T10:00:00+08:00"), pull("a-new", "2024-05-03T09:00:00+08:00")}},
          {"ann/b",
           {pull("b-mid", "2024-05-02T12:00:00.185+08:00"), pull("b-same-1", "2024-05-01T02:00:00Z"),
            pull("b-same-2", "2024-04-30T21:00:00-05:00")}}},
         {"a-new", "b-mid", "a-old", "b-same-1", "b-same-2"}},
        crowded,
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandHarness harness;
        std::vector<Json> repos;
        for (const auto& [full_name, pulls] : c.repos) {
            repos.push_back(repo(full_name));
            script_pulls(harness, full_name, pulls);
        }
        // Both cases have exactly two repositories, a full page, so the empty second page is
        // needed to end the list.
        script_user(harness, {repos, {}});
        // The order has to hold in JSON output as well, so sorting can't be left to the code that
        // builds rows. The same scripted answers serve all the runs of a case.
        for (const Json& modes : {Json{{"json", true}}, Json{{"json", true}, {"pretty", true}}}) {
            const Outcome outcome = run_command<PullRequests>(harness, pr_options(modes));
            EXPECT_EQ(outcome.failure, "");
            EXPECT_EQ(titles_of(outcome.out), c.order);
        }
        std::string lines;
        for (const std::string& title : c.order) lines += title + "\n";
        // With the title as the only column, each row is just the title and a newline, so the
        // expected text follows directly from the order.
        const Outcome simple = run_command<PullRequests>(harness, pr_options({{"columns", "title"}}));
        EXPECT_EQ(simple.out, lines);
    }
}

TEST(ShowPullRequests, CreationTimeKey) {
    // This is 02:20:13 UTC without a fraction. The key is a pair of whole seconds and nanoseconds,
    // and the cases below measure their seconds from this one.
    const PullRequests::CreatedKey base = PullRequests::_created_at_key("2024-05-01T10:20:13+08:00");
    struct KeyCase {
        std::string created_at;
        long long seconds_after_base;
        long nanos;
    };
    // The offset is subtracted to reach UTC: 03:50:13.5+01:30 becomes 02:20:13 plus 500000000
    // nanoseconds, and 22:50:13-03:30 on 30 April becomes 02:20:13 on the next day. Lower-case t
    // and z are accepted, as is an offset without its colon.
    const std::vector<KeyCase> valid = {
        {"2024-05-01T10:20:13.185+08:00", 0, 185000000},  // gitcode's milliseconds
        {"2024-05-01T02:20:13Z", 0, 0},
        {"2024-05-01t02:20:13.000000001z", 0, 1},
        {"2024-05-01T03:50:13.5+01:30", 0, 500000000},
        {"2024-04-30T22:50:13-03:30", 0, 0},
        {"2024-05-01T10:20:13+0800", 0, 0},
        {"2024-05-01T10:20:14+08:00", 1, 0},
        {"2024-05-01T10:20:13+00:00", 8 * 3600, 0},  // the offset counts
        {"2024-05-02T10:20:13+08:00", 86400, 0},
    };
    for (const auto& c : valid) {
        const PullRequests::CreatedKey key = PullRequests::_created_at_key(c.created_at);
        // Only the difference is checked, so the test does not depend on the point from which
        // seconds are counted. The nanoseconds are compared directly because they are the fraction
        // itself.
        EXPECT_EQ(key.first - base.first, c.seconds_after_base) << c.created_at;
        EXPECT_EQ(key.second, c.nanos) << c.created_at;
    }
    // Each text breaks one part of the format: no zone, a space for the T, a point without digits,
    // a day that February lacks, missing seconds, a short year, a letter in the fraction,
    // incomplete or out-of-range offsets, trailing text, and nothing at all. A missing zone must
    // fail because the instant would be unknown.
    for (const std::string bad : {"2024-05-01T10:20:13", "2024-05-01 10:20:13+08:00", "2024-05-01T10:20:13.+08:00",
                                  "2024-02-30T10:20:13+08:00", "2024-05-01T10:20+08:00", "24-05-01T10:20:13+08:00",
                                  "2024-05-01T10:20:13.1x+08:00", "2024-05-01T10:20:13+8:00", "2024-05-01T10:20:13+08",
                                  "2024-05-01T10:20:13+24:00", "2024-05-01T10:20:13Z+08:00", "2024-05-01T10:20:13abcdef",
                                  ""})
        EXPECT_THROW(PullRequests::_created_at_key(bad), std::runtime_error) << bad;
}

TEST(ShowPullRequests, RowsShowStateMergeableAndBranches) {
    Json deleted_head = pull("deleted", "2024-01-03T00:00:00+08:00");
    // A null repository is shown as "Has been deleted", while a null label or mergeable is shown
    // as "None". These are valid answers and must not fail.
    deleted_head["head"]["repo"] = nullptr;
    deleted_head["head"]["label"] = nullptr;
    deleted_head["mergeable"] = nullptr;
    Json closed = pull("closed", "2024-01-02T00:00:00+08:00");
    closed["state"] = "closed";
    closed["mergeable"] = false;
    // An empty object counts as a deleted repository just like null does. The label is still
    // there, giving "Has been deleted:master".
    closed["base"]["repo"] = Json::object();
    Json merged = pull("merged", "2024-01-01T00:00:00+08:00");
    merged["state"] = "merged";
    Json locked = pull("locked", "2023-12-31T00:00:00+08:00");
    locked["state"] = "locked";
    struct ModeCase {
        bool pretty;
        std::string columns;
        std::string out;
    };
    // An empty column list selects the default columns, so the first case covers all six fields of
    // a row.
    const std::vector<ModeCase> cases = {
        {false, "",
         "[open]: None: deleted: u/deleted: Has been deleted:None: src-kestrune/a:master\n"
         "[closed]: False: closed: u/closed: ann/a:fix: Has been deleted:master\n"
         "[merged]: True: merged: u/merged: ann/a:fix: src-kestrune/a:master\n"
         "[locked]: True: locked: u/locked: ann/a:fix: src-kestrune/a:master\n"},
        {true, "state,mergeable,head",
         M + "state    mergeable head" + std::string(18, ' ') + X + "\n" +    //
             GREEN + "[open]   " + X + "None      Has been deleted:None\n" +  //
             RED + "[closed] " + X + "False     ann/a:fix\n" +                //
             BLUE + "[merged] " + X + "True      ann/a:fix\n" +               //
             GRAY + "[locked] " + X + "True      ann/a:fix\n"},
    };
    for (const auto& c : cases) {
        CommandHarness harness;
        harness.fake->on("GET", kUserUrl, R"({"login": "ann"})");
        // The pages deliver the items oldest first, the reverse of the expected rows, so the
        // output also depends on the sort. Two full pages make the empty third one necessary.
        harness.fake->on("GET", pulls_url("ann/x"), page({locked, merged}));
        harness.fake->on("GET", pulls_url("ann/x", 2), page({closed, deleted_head}));
        harness.fake->on("GET", pulls_url("ann/x", 3), "[]");
        const Outcome outcome = run_command<PullRequests>(
            harness, pr_options({{"repo_name", "ann/x"}, {"pretty", c.pretty}, {"columns", c.columns}}));
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(outcome.out, c.out);
    }
}

TEST(ShowPullRequests, BadItemsAreDiagnosticsWithNothingOnStandardOutput) {
    struct BadCase {
        std::string name;
        std::string login_answer;
        std::vector<Json> repos;
        std::vector<Json> pulls;
        bool json;
        std::string fragment;
    };
    Json no_created = pull("p", "2024-01-01T00:00:00+08:00");
    no_created.erase("created_at");
    Json no_head = pull("p", "2024-01-01T00:00:00+08:00");
    no_head.erase("head");
    Json bad_mergeable = pull("p", "2024-01-01T00:00:00+08:00");
    bad_mergeable["mergeable"] = "yes";
    Json no_fork = repo("ann/a");
    no_fork.erase("fork");
    // The json flag tells which step must notice the problem. Cases with true fail before any row
    // is built: in the login lookup, in the gathering, or in the sort, which needs a valid
    // created_at whatever the output mode. A missing head or a mergeable that is neither a boolean
    // nor null is noticed while rows are built. A repository must have its fork flag, although a
    // missing parent is tolerated elsewhere.
    const std::vector<BadCase> cases = {
        {"user without login", R"({"name": "Ann"})", {}, {}, true, "'login'"},
        {"repository without fork", R"({"login": "ann"})", {no_fork}, {}, true, "'fork'"},
        {"fork whose parent has no full_name",
         R"({"login": "ann"})",
         {fork_of("ann/a", Json{{"path", "a"}})},
         {},
         true,
         "'full_name'"},
        {"a time without its zone",
         R"({"login": "ann"})",
         {repo("ann/a")},
         {pull("p", "2024-01-01T00:00:00")},
         true,
         "2024-01-01T00:00:00"},
        {"no created_at, even in JSON mode",
         R"({"login": "ann"})",
         {repo("ann/a")},
         {no_created},
         true,
         "'created_at'"},
        {"no head", R"({"login": "ann"})", {repo("ann/a")}, {no_head}, false, "'head'"},
        {"mergeable of another kind", R"({"login": "ann"})", {repo("ann/a")}, {bad_mergeable}, false, "mergeable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandHarness harness;
        harness.fake->on("GET", kUserUrl, c.login_answer);
        // No case has more than one repository or pull request, so each list ends after its first
        // page.
        harness.fake->on("GET", repos_url(1), page(c.repos));
        harness.fake->on("GET", kApiUrl + "/repos/ann/a/pulls", page(c.pulls));
        harness.fake->on("GET", kApiUrl + "/repos/src-kestrune/a/pulls", "[]");
        const Outcome outcome = run_command<PullRequests>(harness, pr_options({{"json", c.json}}));
        EXPECT_FALSE(outcome.custom);
        // The fragment names the field or value at fault, so a case can't pass because of some
        // unrelated failure.
        EXPECT_NE(outcome.failure.find(c.fragment), std::string::npos) << outcome.failure;
        EXPECT_EQ(outcome.out, "");
    }
}

}  // namespace
