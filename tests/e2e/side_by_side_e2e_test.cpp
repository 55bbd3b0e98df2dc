// `vantle show pr` over libcurl with its repositories' page loops side by side: answers delayed per
// repository so that they end in reverse or shuffled order, refusals and failures at different
// places; standard output, standard error and status are exactly those of one request at a time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"

using namespace e2e;

namespace {

// A repository's script: delay_ms holds for each of its pages, since run_pr writes it over the
// delay that the page itself carries.
struct RepoScript {
    std::string name;
    int delay_ms;
    std::vector<CannedResponse> pages;  // page 1, 2, ... (the last repeats)
};

// `second` must be one digit, as it lands behind a fixed 0: pull("a1", 1) is created at 05:06:01,
// while 10 would give the malformed 05:06:010.
std::string pull(const std::string& title, int second) {
    return R"({"title": ")" + title + R"(", "created_at": "2026-03-04T05:06:0)" + std::to_string(second) +
           R"(+08:00", "state": "open", "mergeable": null, "html_url": "u", )" +
           R"("head": {"label": "h", "repo": null}, "base": {"label": "b", "repo": {"full_name": "me/x"}}})";
}

// Joins the pulls with commas into one JSON list; with no pulls the body is [], an empty page.
CannedResponse ok(const std::vector<std::string>& pulls, int delay_ms) {
    std::string body = "[";
    for (size_t i = 0; i < pulls.size(); ++i) body += (i ? "," : "") + pulls[i];
    return CannedResponse{200, body + "]", delay_ms, false, {}};
}

// Starts a service and a sandbox of its own for each call, so two runs of one script share no
// state and differ only in `parallel`.
RunResult run_pr(const std::vector<RepoScript>& repos, int parallel, int* most_concurrent) {
    FakeService service;
    Sandbox sandbox(service.base_url());
    auto profile = Sandbox::default_profile(service.base_url());
    profile["requests"]["parallel"] = parallel;
    profile["requests"]["retry_times"] = 1;
    sandbox.write_profile("gitee-conf.yaml", profile);
    sandbox.set_token(kToken, "gitee");
    service.on("GET", "/user", R"({"login": "me"})");
    // The user's repositories, three to a page, and the short page that ends the list.
    for (size_t first = 0; first <= repos.size(); first += 3) {
        std::string list = "[";
        // Five repositories give pages of 3 and 2. With exactly three, the loop still runs for
        // first = 3 and registers an empty page 2, because a full page makes the program ask for
        // another.
        for (size_t i = first; i < std::min(first + 3, repos.size()); ++i)
            list += std::string(i > first ? "," : "") + R"({"full_name": "me/)" + repos[i].name + R"(", "fork": false})";
        service.on("GET", "/user/repos" + kQuery + "&page=" + std::to_string(first / 3 + 1) + "&per_page=3", list + "]");
    }
    for (const RepoScript& repo : repos) {
        for (size_t p = 0; p < repo.pages.size(); ++p) {
            // A copy, because the script is const and serves the second run too.
            CannedResponse page = repo.pages[p];
            page.delay_ms = repo.delay_ms;
            service.on("GET", "/repos/me/" + repo.name + "/pulls" + kQuery + "&page=" + std::to_string(p + 1) +
                                  "&per_page=3&state=all",
                       std::vector<CannedResponse>{page});
        }
    }
    RunResult result = sandbox.run({"show", "pr", "-p"});
    *most_concurrent = service.most_concurrent();
    // Each run has its own service, whose port may differ; without the replacement, error texts
    // that name the address could not be compared between runs.
    result.err = replace_all(result.err, std::to_string(service.port()), "{port}");
    return result;
}

const CannedResponse kRefused{404, R"({"message":"Not Found"})", 0, false, {}};
const CannedResponse kDropped{200, "", 0, true, {}};
const CannedResponse kNotJson{200, "<html>", 0, false, {}};

TEST(SideBySideE2E, OutputIsThatOfOneRequestAtATime) {
    struct Case {
        const char* name;
        std::vector<RepoScript> repos;
        int status;
    };
    // Three pulls fill a page and so lead to a request for page 2: in the first case `a` goes on
    // to a4, and `d` to an empty list. Every case holds a refusal or failure, hence status 1
    // throughout.
    const std::vector<Case> cases = {
        {"answers end in reverse order",
         {{"a", 240, {ok({pull("a1", 1), pull("a2", 2), pull("a3", 3)}, 0), ok({pull("a4", 4)}, 0)}},
          {"b", 160, {ok({pull("b1", 5)}, 0)}},
          {"c", 80, {kRefused}},
          {"d", 0, {ok({pull("d1", 1), pull("d2", 9), pull("d3", 2)}, 0), ok({}, 0)}},
          {"e", 0, {kRefused}}},
         1},
        {"shuffled, with a dropped connection ending the run after two refusals",
         {{"a", 60, {kRefused}}, {"b", 0, {ok({pull("b1", 1)}, 0)}}, {"c", 150, {kRefused}},
          {"d", 0, {ok({pull("d1", 1), pull("d2", 2), pull("d3", 3)}, 0), kDropped}}, {"e", 0, {kRefused}},
          {"f", 30, {kNotJson}}},
         1},
        {"an unreadable answer that ends last in time but comes first",
         {{"a", 200, {kNotJson}}, {"b", 0, {kRefused}}, {"c", 0, {kDropped}}},
         1},
    };
    int most_open_in_any = 0;
    for (const Case& c : cases) {
        int one_open = 0, most_open = 0;
        // The run with one request at a time is the measure; only its status is checked against a
        // literal, and the other run is then compared with it.
        const RunResult reference = run_pr(c.repos, 1, &one_open);
        const RunResult side_by_side = run_pr(c.repos, 3, &most_open);
        EXPECT_EQ(reference.status, c.status) << c.name << "\n" << reference.err;
        EXPECT_EQ(side_by_side.status, reference.status) << c.name;
        EXPECT_EQ(side_by_side.out, reference.out) << c.name;
        EXPECT_EQ(side_by_side.err, reference.err) << c.name;
        EXPECT_EQ(one_open, 1) << c.name;
        EXPECT_LE(most_open, 3) << c.name;
        // Keeps the highest overlap of all cases for the check after the loop.
        most_open_in_any = std::max(most_open_in_any, most_open);
    }
    // How many overlap in one case depends on the machine's pace; over all of them some must.
    EXPECT_GE(most_open_in_any, 2) << "nothing ran side by side";
}

}  // namespace
