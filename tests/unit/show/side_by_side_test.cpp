// Page loops side by side: whatever order the answers come back in, the listing writes exactly
// what one request at a time writes, and never has more than `parallel` requests open.

#include <gtest/gtest.h>

#include <type_traits>

#include "show/issues.h"
#include "show/pull_requests.h"
#include "out_of_order_transport.h"
#include "show_harness.h"

using namespace show_test;

namespace {

Json profile_with_parallel(const Json& parallel) {
    Json profile = command_profile();
    profile["requests"]["parallel"] = parallel;
    return profile;
}

std::string pulls_url(const std::string& name, int page) {
    return kApiUrl + "/repos/me/" + name + "/pulls" + kQuery + "&page=" + std::to_string(page) + "&per_page=2&state=all";
}

// The argument second has to be a single digit, because it is put behind a literal 0: 4 gives
// 03:04:04. Head and base share one branch object.
Json pull(const std::string& title, int second) {
    const Json branch{{"label", "l"}, {"repo", {{"full_name", "me/x"}}}};
    return Json{{"title", title}, {"created_at", "2026-01-02T03:04:0" + std::to_string(second) + "+08:00"},
                {"state", "open"}, {"mergeable", true}, {"html_url", "u"}, {"head", branch}, {"base", branch}};
}

using Reply = FakeTransport::Reply;
const Reply kRefused{404, "Not Found", "{}"};
// The kind of failure stands in the place of the status, and the text beside it is the message.
const Reply kNetwork{FakeTransport::kNetworkFailure, "GET: connection reset", ""};
// The status is good, so the failure comes only when the body is parsed.
const Reply kNotJson{200, "OK", "<html>"};

Reply ok(const std::vector<Json>& pulls) { return Reply{200, "OK", page(pulls)}; }

struct Scenario {
    const char* name;
    std::vector<std::vector<Reply>> repos;  // per repository: its pages' replies in order
};

// The replies of a repository stop where its page loop must: after a page of fewer than two pull
// requests, or after a failure. The fourth repository of the first scenario goes 2, 2, 0 and so
// takes three requests, while the second takes one; with such uneven lengths the loops can overlap
// in many ways.
const std::vector<Scenario> kScenarios = {
    {"every repository answers",
     {{ok({pull("a1", 1), pull("a2", 2)}), ok({pull("a3", 3)})}, {ok({})}, {ok({pull("c1", 1)})},
      {ok({pull("d1", 4), pull("d2", 5)}), ok({pull("d3", 6), pull("d4", 1)}), ok({})}, {ok({pull("e1", 2)})}}},
    {"refusals at the start, inside and at the end",
     {{kRefused}, {ok({pull("b1", 1), pull("b2", 2)}), kRefused}, {ok({pull("c1", 3)})}, {kRefused}}},
    {"a network failure after a refusal ends the run; later refusals are never reported",
     {{kRefused}, {ok({pull("b1", 1)})}, {ok({pull("c1", 1), pull("c2", 2)}), kNetwork}, {kRefused}, {ok({})}}},
    {"an unreadable answer before a network failure is the one reported",
     {{ok({pull("a1", 1)})}, {kNotJson}, {kRefused}, {kNetwork}}},
    {"a failure in the first repository",
     {{kNetwork}, {kRefused}, {ok({})}}},
};

// Plays a scenario through either transport with the same data, so that two runs differ in nothing
// but the transport and the parallel setting. most_open is filled in for OutOfOrderTransport and
// left alone otherwise.
template <typename Transport>
Outcome run_scenario(const Scenario& scenario, const Json& parallel, size_t* most_open = nullptr) {
    BasicCommandHarness<Transport> harness(user_content(), profile_with_parallel(parallel));
    std::vector<Json> repos;
    for (size_t r = 0; r < scenario.repos.size(); ++r) {
        // The position gives the name: index 3 becomes 'd' and so me/d. The letters last for 26
        // repositories.
        const std::string name = std::string(1, static_cast<char>('a' + r));
        repos.push_back(Json{{"full_name", "me/" + name}, {"fork", false}});
        for (size_t p = 0; p < scenario.repos[r].size(); ++p)
            harness.fake->on("GET", pulls_url(name, static_cast<int>(p + 1)), std::vector<Reply>{scenario.repos[r][p]});
    }
    harness.fake->on("GET", kApiUrl + "/user", Json{{"login", "me"}}.dump());
    harness.fake->on("GET", kApiUrl + "/user/repos", page({}));  // the last page of the list
    harness.fake->on("GET", kApiUrl + "/user/repos" + kQuery + "&page=1&per_page=2", page(repos));
    const Outcome outcome = run_command<PullRequests>(
        harness, parsed_options<ShowPullRequestOptions>({"show", "pr"}, {{"pretty", true}}));
    // The constexpr test keeps this branch out of the FakeTransport instance, so that class needs
    // no most_open member.
    if constexpr (std::is_same_v<Transport, OutOfOrderTransport>)
        if (most_open != nullptr) *most_open = harness.fake->most_open;
    return outcome;
}

TEST(SideBySide, PullRequestListingWritesWhatOneAtATimeWrites) {
    for (const Scenario& scenario : kScenarios) {
        const Outcome one_at_a_time = run_scenario<FakeTransport>(scenario, 1);
        // The largest scenario has five repositories, so 16 covers a limit above their number, and
        // 2 and 4 cover limits below it.
        for (const int parallel : {2, 4, 16}) {
            size_t most_open = 0;
            const Outcome side_by_side = run_scenario<OutOfOrderTransport>(scenario, parallel, &most_open);
            const std::string where = std::string(scenario.name) + ", parallel " + std::to_string(parallel);
            EXPECT_EQ(side_by_side.out, one_at_a_time.out) << where;
            EXPECT_EQ(side_by_side.err, one_at_a_time.err) << where;
            EXPECT_EQ(side_by_side.failure, one_at_a_time.failure) << where;
            EXPECT_EQ(side_by_side.custom, one_at_a_time.custom) << where;
            EXPECT_LE(most_open, static_cast<size_t>(parallel)) << where;
            // Without this, a loop that quietly ran one request at a time would pass all the
            // comparisons above.
            EXPECT_GT(most_open, 1u) << where << ": nothing ran side by side";
        }
    }
}

TEST(SideBySide, IssuePassesRunSideBySideInTheirOrder) {
    // newest_first picks OutOfOrderTransport in place of the plain fake. The same serve function
    // fills both, so the two runs see the same replies.
    const auto run = [](const Json& parallel, bool newest_first) {
        const auto serve = [](FakeTransport& fake) {
            const std::string issues = kApiUrl + "/user/issues" + kQuery;
            const std::string tail = "&per_page=2&state=all&sort=created&direction=desc&filter=";
            const auto issue = [](const std::string& title) {
                // The title serves as id and number as well, so the ids differ between issues and
                // a row names its issue twice, as in "[open]: A1: A1: me: u".
                return Json{{"id", title}, {"state", "open"}, {"number", title}, {"title", title},
                            {"user", {{"login", "me"}}}, {"html_url", "u"}};
            };
            fake.on("GET", kApiUrl + "/user", Json{{"login", "me"}}.dump());
            // The assigned pass needs two requests, for 2 + 1 issues, and the created pass just
            // one, so the created answer can be there while the assigned pass is still under way.
            // C1 must nevertheless come last.
            fake.on("GET", issues + "&page=1" + tail + "assigned", page({issue("A1"), issue("A2")}));
            fake.on("GET", issues + "&page=2" + tail + "assigned", page({issue("A3")}));
            fake.on("GET", issues + "&page=1" + tail + "created", page({issue("C1")}));
        };
        const auto options = parsed_options<ShowIssuesOptions>({"show", "issue"});
        if (newest_first) {
            BasicCommandHarness<OutOfOrderTransport> harness(user_content(), profile_with_parallel(parallel));
            serve(*harness.fake);
            return run_command<Issues>(harness, options);
        }
        CommandHarness harness(user_content(), profile_with_parallel(parallel));
        serve(*harness.fake);
        return run_command<Issues>(harness, options);
    };
    const Outcome reference = run(1, false);
    // Spelled out in full, because comparing the two runs with each other would let through a
    // mistake that both make.
    EXPECT_EQ(reference.out, "[open]: A1: A1: me: u\n[open]: A2: A2: me: u\n[open]: A3: A3: me: u\n[open]: C1: C1: me: u\n");
    const Outcome side_by_side = run(4, true);
    EXPECT_EQ(side_by_side.out, reference.out);
    EXPECT_EQ(side_by_side.failure, "");
}

TEST(SideBySide, ParallelAndStreamsSettingsMustBeIntegersOfAtLeastOne) {
    for (const std::string setting : {"parallel", "streams"}) {
        // 0 and -3 are too small, 1.5 is a number but not an integer, "4" is text even though it
        // reads as one, and null does not count as leaving the setting out.
        for (const Json& bad : {Json(0), Json(-3), Json(1.5), Json("4"), Json(nullptr)}) {
            Json profile = command_profile();
            profile["requests"][setting] = bad;
            CommandHarness harness(user_content(), profile);
            const Outcome outcome =
                run_command<PullRequests>(harness, parsed_options<ShowPullRequestOptions>({"show", "pr"}));
            EXPECT_EQ(outcome.failure,
                      "the setting '" + setting + "' of the service profile must be an integer of at least 1")
                << bad.dump();
            // The setting is checked before the first request, so a bad value sends nothing.
            EXPECT_TRUE(harness.urls().empty()) << bad.dump();
        }
    }
    Json without = command_profile();
    // Here the key is gone altogether, which is accepted, unlike the null above.
    without["requests"].erase("parallel");
    CommandHarness harness(user_content(), without);
    harness.fake->on("GET", kApiUrl + "/user", Json{{"login", "me"}}.dump());
    harness.fake->on("GET", kApiUrl + "/repos/me/x/pulls", page({}));
    const auto options = parsed_options<ShowPullRequestOptions>({"show", "pr"}, {{"repo_name", "me/x"}});
    EXPECT_EQ(run_command<PullRequests>(harness, options).failure, "") << "the setting is optional";
}

}  // namespace
