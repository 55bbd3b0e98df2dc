// Every page loop ends, even against a service that ignores the page number.

#include <gtest/gtest.h>

#include <functional>

#include "show/issues.h"
#include "show/project.h"
#include "show/pull_requests.h"
#include "show/repos.h"
#include "show_harness.h"

using namespace show_test;

namespace {

// Runs the listing commands against a transport whose pages stay full however far a loop goes, and
// checks the exact message that ends it. The table pairs a command, started through
// run_with_bound, with the address it pages through, and both tests walk the table with a new
// harness per entry. By default the transport repeats one page, which must end the loop at page 2;
// with fresh set the pages differ, so the page bound has to end it.
Json item(int n) {
    return Json{{"full_name", "me/r" + std::to_string(n)}, {"public", true}, {"html_url", "u"}, {"fork", false},
                {"created_at", "2026-01-02T03:04:05+08:00"}};
}

// A transport whose every listing page is full (the page size is 2); `fresh` makes each page new.
class EndlessPages : public FakeTransport {
public:
    bool fresh = false;
    HttpResponse send(const HttpRequest& request) override {
        sent.push_back(request);
        // The user request has its query right after /user, so this catches it but not
        // /user/repos? or /user/issues?, which must get a listing page.
        if (request.url.find("/user?") != std::string::npos) return {200, "OK", R"({"login": "me"})"};
        // The request is already recorded, so the first one gives n = 2 (items 2 and 3) and the
        // second n = 4 (items 4 and 5): no item comes twice. Without fresh, n stays 0 and the same
        // two items come back.
        const int n = fresh ? static_cast<int>(sent.size()) * 2 : 0;
        return {200, "OK", page({item(n), item(n + 1)})};
    }
};

struct Loop {
    const char* name;
    std::function<void(Context&, long long max_pages)> run;
    const char* path;  // the looping address up to its page number, as masked in the diagnostic
    const char* tail;  // the query after per_page
};

template <typename Command, typename Options>
void run_with_bound(Context& ctx, const Options& options, long long max_pages) {
    Command command(options, ctx);
    command.max_pages = max_pages;
    command.run();
}

const std::vector<Loop> kLoops = {
    {"repositories", [](Context& c, long long m) { run_with_bound<Repos>(c, parsed_options<ShowReposOptions>({"show", "repo"}), m); },
     "/orgs/kestrune/repos?access_token=***&page=", ""},
    {"projects",
     [](Context& c, long long m) {
         run_with_bound<Project>(c, parsed_options<ShowProjectOptions>({"show", "proj"}), m);
     },
     "/user/repos?access_token=***&page=", "&sort=full_name"},
    {"issues",
     [](Context& c, long long m) {
         // A single filter keeps the run to one pass, over the address whose tail is given below.
         run_with_bound<Issues>(c, parsed_options<ShowIssuesOptions>({"show", "issue"}, {{"filter", "assigned"}}), m);
     },
     "/user/issues?access_token=***&page=", "&state=all&sort=created&direction=desc&filter=assigned"},
    {"pull requests of one repository",
     [](Context& c, long long m) {
         run_with_bound<PullRequests>(c, parsed_options<ShowPullRequestOptions>({"show", "pr"}, {{"repo_name", "me/x"}}), m);
     },
     "/repos/me/x/pulls?access_token=***&page=", "&state=all"},
    {"the user's repositories of the pull request listing",
     [](Context& c, long long m) {
         run_with_bound<PullRequests>(c, parsed_options<ShowPullRequestOptions>({"show", "pr"}), m);
     },
     "/user/repos?access_token=***&page=", ""},
};

TEST(PageLoop, StopsWhenAPageRepeatsThePreviousOne) {
    for (const Loop& loop : kLoops) {
        BasicCommandHarness<EndlessPages> harness;
        const Outcome outcome = capture([&] { loop.run(harness.ctx, BaseShow::kMaxPages); });
        EXPECT_FALSE(outcome.custom) << loop.name;
        // Page 1 has no page before it, so page 2 is the first that can be found to repeat; hence
        // the 2 in the address.
        EXPECT_EQ(outcome.failure, "the answer of " + kApiUrl + loop.path +
                                       "2&per_page=2" + loop.tail + " repeats the previous page: the service ignores the page number")
            << loop.name;
        EXPECT_EQ(outcome.out, "") << loop.name;
        EXPECT_EQ(outcome.failure.find(kToken), std::string::npos);
    }
}

TEST(PageLoop, StopsAtTheBoundOfPages) {
    for (const Loop& loop : kLoops) {
        BasicCommandHarness<EndlessPages> harness;
        harness.fake->fresh = true;
        const Outcome outcome = capture([&] { loop.run(harness.ctx, 5); });
        EXPECT_EQ(outcome.failure, "stopped before " + kApiUrl + loop.path +
                                       "6&per_page=2" + loop.tail + ": a listing reads at most 5 pages")
            << loop.name;
        EXPECT_EQ(outcome.out, "") << loop.name;
        size_t pages = 0;
        // The request for the current user is no page, so it adds 0; the other addresses add 1 and
        // must total the bound.
        for (const std::string& url : harness.urls()) pages += url.find("/user?") == std::string::npos;
        EXPECT_EQ(pages, 5u) << loop.name;
    }
}

}  // namespace
