// `vantle show repo` against a service that announces its totals, in the header form of each API
// type, with every answer delayed: the pages past the first are asked for side by side, and what is
// written is what one request at a time writes.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"

using namespace e2e;

namespace {

// Builds a JSON list of count repositories numbered from first: repos_page(4, 3) holds r4, r5 and
// r6. The comma goes before each entry but the first, so the list stays valid JSON.
std::string repos_page(int first, int count) {
    std::string body = "[";
    for (int n = first; n < first + count; ++n)
        body += std::string(n > first ? "," : "") + R"({"full_name": "kestrune/r)" + std::to_string(n) +
                R"(", "public": true, "html_url": "u)" + std::to_string(n) + R"("})";
    return body + "]";
}

// The targets are a set because requests made side by side may arrive in a different order from
// one run to the next; only which addresses were asked for is compared.
struct ListingRun {
    RunResult result;
    std::set<std::string> targets;
    int most_concurrent = 0;
};

// Seven repositories, three to a page; page 1 carries `headers`.
ListingRun run_repos(const std::string& api_type, const std::map<std::string, std::string>& headers, int parallel) {
    FakeService service;
    Sandbox sandbox(service.base_url());
    const std::string profile_name = api_type == "gitee" ? "gitee-conf.yaml" : "gitcode-conf.yaml";
    auto profile = Sandbox::default_profile(service.base_url());
    profile["requests"]["parallel"] = parallel;
    profile["requests"]["per_page"] = 3;
    sandbox.write_profile(profile_name, profile);
    sandbox.set_token(kToken, api_type);
    const std::string path = "/orgs/kestrune/repos" + kQuery + "&page=";
    for (int page = 1; page <= 3; ++page) {
        // First number and count per page: page 1 starts at 1 with three, page 2 at 4 with three,
        // page 3 at 7 with one, seven in all. The short last page lets a run without totals know
        // where to stop.
        CannedResponse answer{200, repos_page(3 * page - 2, page < 3 ? 3 : 1), 150, false, {}};
        // Only the first page announces the totals, so the program must have read it before it can
        // know of pages 2 and 3.
        if (page == 1) answer.headers = headers;
        service.on("GET", path + std::to_string(page) + "&per_page=3", std::vector<CannedResponse>{answer});
    }
    ListingRun run;
    run.result = sandbox.run({"show", "repo", "-owner", "kestrune"});
    for (const RecordedRequest& request : service.requests()) run.targets.insert(request.target);
    run.most_concurrent = service.most_concurrent();
    return run;
}

TEST(AnnouncedPagesE2E, EachApiTypesHeaderFormAsksForTheKnownPagesSideBySide) {
    struct Case {
        const char* api_type;
        std::map<std::string, std::string> headers;
    };
    // The last two cases give the item total alone, so the page count has to be derived: 7 items
    // at 3 a page make 3 pages. The lower-case "x-total" checks that the header's name is matched
    // whatever its case.
    const std::vector<Case> cases = {
        {"gitee", {{"total_count", "7"}, {"total_page", "3"}}},
        {"gitcode", {{"X-Total", "7"}, {"X-Total-Pages", "3"}}},
        {"gitee", {{"total_count", "7"}}},
        {"gitcode", {{"x-total", "7"}}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.api_type) + " with " + c.headers.begin()->first;
        // The reference run gets no totals and a parallel setting of 1, so it finds each page from
        // the one before.
        const ListingRun one_at_a_time = run_repos(c.api_type, {}, 1);
        const ListingRun side_by_side = run_repos(c.api_type, c.headers, 4);
        EXPECT_EQ(one_at_a_time.result.status, 0) << name << one_at_a_time.result.err;
        EXPECT_EQ(one_at_a_time.result.out.substr(0, 30), "[public]: kestrune/r1: u1\n[pub") << name;
        EXPECT_EQ(side_by_side.result.status, 0) << name;
        EXPECT_EQ(side_by_side.result.out, one_at_a_time.result.out) << name;
        EXPECT_EQ(side_by_side.result.err, one_at_a_time.result.err) << name;
        EXPECT_EQ(side_by_side.targets, one_at_a_time.targets) << name;
        EXPECT_EQ(one_at_a_time.most_concurrent, 1) << name;
        // The limit is 4, yet the peak is 2: page 1 travels alone, and only two known pages remain
        // after it.
        EXPECT_EQ(side_by_side.most_concurrent, 2) << name << ": pages 2 and 3 side by side";
    }
}

}  // namespace
