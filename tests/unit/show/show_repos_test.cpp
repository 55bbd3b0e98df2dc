// `vantle show repo`: the page loop over an organisation's repositories and its three output modes.

#include <gtest/gtest.h>

#include <algorithm>

#include "constants/vocabulary.h"
#include "show/repos.h"
#include "show_harness.h"

using namespace show_test;

namespace {

const std::string G = GREEN, R = RED, M = MAGENTA, X = RESET;

// Fills in the four settings as if `show repo` had been parsed. With only the owner given, both
// mode flags are off and the column list is empty: the simple mode.
ShowReposOptions repos_options(const std::string& owner, bool pretty = false, bool json = false,
                              const std::string& columns = "") {
    return parsed_options<ShowReposOptions>({"show", "repo"},
                                            {{"owner", owner}, {"pretty", pretty}, {"columns", columns}, {"json", json}});
}

// Replies are registered under this text and the requests sent are compared with it, so the
// parameters must stand in the order in which the command writes them. With per_page=2, two
// repositories fill a page and fewer end the loop. Tests of failure messages pass "***" as the
// token, since the message shows the address with the token masked.
std::string page_url(const std::string& owner, int page, const std::string& token = kToken) {
    return kApiUrl + "/orgs/" + owner + "/repos?access_token=" + token + "&page=" + std::to_string(page) +
           "&per_page=2";
}

// is_public is a Json and not a bool so that tests can hand in null, 1 or 0. The order of the keys
// counts: the JSON modes must give the fields back as received, and the expected texts spell them
// out in this order.
Json repo(const std::string& name, const Json& is_public) {
    return Json{{"id", 1},
                {"full_name", "kestrune/" + name},
                {"public", is_public},
                {"html_url", "https://web.test/kestrune/" + name}};
}

TEST(ShowRepos, PagesUntilAShortPage) {
    struct PagingCase {
        std::string owner;
        std::vector<std::vector<Json>> pages;
        size_t rows;
    };
    // A full page calls for one more request, a short one does not: two repositories and then an
    // empty page take two requests and give two rows, while 2 + 2 + 1 take three requests and give
    // five.
    const std::vector<PagingCase> cases = {
        {KESTRUNE, {{}}, 0},
        {KESTRUNE, {{repo("a", true)}}, 1},
        {SRC_KESTRUNE, {{repo("a", true), repo("b", true)}, {}}, 2},
        {KESTRUNE, {{repo("a", true), repo("b", true)}, {repo("c", true), repo("d", true)}, {repo("e", true)}}, 5},
    };
    for (const auto& c : cases) {
        CommandHarness harness;
        std::vector<std::string> want;
        for (size_t n = 0; n < c.pages.size(); ++n) {
            want.push_back(page_url(c.owner, static_cast<int>(n + 1)));
            harness.fake->on("GET", want.back(), page(c.pages[n]));
        }
        const Outcome outcome = run_command<Repos>(harness, repos_options(c.owner));
        EXPECT_EQ(outcome.failure, "");
        // Comparing the whole list of addresses catches a request too many after the short page as
        // well as a page skipped or asked for out of order.
        EXPECT_EQ(harness.urls(), want);
        // An empty listing still writes one line feed, hence the lower limit of 1.
        EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'),
                  static_cast<long>(std::max<size_t>(c.rows, 1)));
    }
}

TEST(ShowRepos, PrintsEachMode) {
    const Json alpha = repo("alpha", true);
    const Json beta = repo("beta-tools", nullptr);
    const std::string alpha_json =
        R"({"id": 1, "full_name": "kestrune/alpha", "public": true, "html_url": "https://web.test/kestrune/alpha"})";
    const std::string beta_json =
        R"({"id": 1, "full_name": "kestrune/beta-tools", "public": null, "html_url": "https://web.test/kestrune/beta-tools"})";
    struct ModeCase {
        std::string name;
        bool pretty, json;
        std::string columns;
        std::string out;
    };
    // In the pretty mode a column is as wide as its widest value, with one blank after it:
    // "[private]" makes 9 + 1, "kestrune/beta-tools" 19 + 1. The last title is filled up to the
    // longest address, 3 + 33 = 36 characters, but the addresses in the rows are not padded. The
    // colour of a row covers the state and its blanks.
    const std::vector<ModeCase> cases = {
        {"simple", false, false, "",
         "[public]: kestrune/alpha: https://web.test/kestrune/alpha\n"
         "[private]: kestrune/beta-tools: https://web.test/kestrune/beta-tools\n"},
        {"pretty, public null is private and red", true, false, "",
         M + "state     full_name           url" + std::string(33, ' ') + X + "\n" +           //
             G + "[public]  " + X + "kestrune/alpha      https://web.test/kestrune/alpha\n" +  //
             R + "[private] " + X + "kestrune/beta-tools https://web.test/kestrune/beta-tools\n"},
        {"simple with columns", false, false, "url",
         "https://web.test/kestrune/alpha\nhttps://web.test/kestrune/beta-tools\n"},
        {"json: every field in the order received, columns ignored", false, true, "bogus",
         "[" + alpha_json + ", " + beta_json + "]"},
        {"json with pretty: indented and a final line feed", true, true, "",
         "[\n  {\n    \"id\": 1,\n    \"full_name\": \"kestrune/alpha\",\n    \"public\": true,\n"
         "    \"html_url\": \"https://web.test/kestrune/alpha\"\n  },\n  {\n    \"id\": 1,\n"
         "    \"full_name\": \"kestrune/beta-tools\",\n    \"public\": null,\n"
         "    \"html_url\": \"https://web.test/kestrune/beta-tools\"\n  }\n]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandHarness harness;
        harness.fake->on("GET", page_url(KESTRUNE, 1), page({alpha, beta}));
        // The two repositories fill page 1, so the loop goes on and page 2 needs a reply too,
        // though it is empty.
        harness.fake->on("GET", page_url(KESTRUNE, 2), page({}));
        const Outcome outcome = run_command<Repos>(harness, repos_options(KESTRUNE, c.pretty, c.json, c.columns));
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(outcome.out, c.out);
    }
}

// A listing whose output runs to several megabytes is written in pieces: the same bytes in every
// mode as one piece would be, also with the colour taken out by NO_COLOR.
TEST(ShowRepos, LargeListingsWrittenWhole) {
    std::vector<Json> repos;
    std::string simple, coloured, uncoloured;
    for (int i = 0; i < 30000; ++i) {
        // Numbers from 100000 to 129999 keep the names equally long, so the padding in the
        // expected texts can be fixed by hand. Every third repository, beginning with the first,
        // is private.
        const std::string name = "r" + std::to_string(100000 + i);
        repos.push_back(repo(name, i % 3 != 0));
        const std::string state = i % 3 != 0 ? "[public]" : "[private]";
        const std::string url = "https://web.test/kestrune/" + name;
        simple += state + ": kestrune/" + name + ": " + url + "\n";
        const std::string rest = "kestrune/" + name + " " + url + "\n";
        coloured += (i % 3 != 0 ? G : R) + state + (i % 3 != 0 ? "  " : " ") + X + rest;
        uncoloured += state + (i % 3 != 0 ? "  " : " ") + rest;
    }
    const std::string title = "state     full_name        url" + std::string(30, ' ');
    struct LargeCase {
        bool pretty, json, no_colour;
        std::string out;
    };
    // The indented JSON ends with a line feed that json_text does not add; the compact form ends
    // without one.
    const std::vector<LargeCase> cases = {
        {false, false, false, simple},
        {true, false, false, M + title + X + "\n" + coloured},
        {true, false, true, title + "\n" + uncoloured},
        {false, true, false, json_text(Json(repos), false)},
        {true, true, false, json_text(Json(repos), true) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pretty) + std::to_string(c.json) + std::to_string(c.no_colour));
        CommandHarness harness;
        harness.fake->on("GET", page_url(KESTRUNE, 1), page(repos));
        harness.fake->on("GET", page_url(KESTRUNE, 2), page({}));
        if (c.no_colour) setenv("NO_COLOR", "1", 1);
        const Outcome outcome = run_command<Repos>(harness, repos_options(KESTRUNE, c.pretty, c.json));
        // The variable belongs to the whole process and the ASSERT below can leave the test at
        // once, so it is taken out first; otherwise later cases and tests could run without
        // colour.
        unsetenv("NO_COLOR");
        EXPECT_EQ(outcome.failure, "");
        // The shortest rows, those of the uncoloured mode, have 61 bytes, so 30000 of them come to
        // 1830000, well over the 1048576 asked for here.
        ASSERT_GT(outcome.out.size(), size_t{1} << 20) << "more than one piece";
        // EXPECT_EQ would print both texts, megabytes of them, on a failure.
        EXPECT_TRUE(outcome.out == c.out) << "the output differs";
    }
}

// gitcode's schemas type the visibility flag as an integer: 1 is public, 0 private.
TEST(ShowRepos, VisibilityFlagMayBeAnInteger) {
    CommandHarness harness;
    harness.fake->on("GET", page_url(KESTRUNE, 1), page({repo("one", 1), repo("zero", 0)}));
    harness.fake->on("GET", page_url(KESTRUNE, 2), page({}));
    const Outcome outcome = run_command<Repos>(harness, repos_options(KESTRUNE, false, false, "state,full_name"));
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.out, "[public]: kestrune/one\n[private]: kestrune/zero\n");
}

TEST(ShowRepos, FailuresLeaveStandardOutputEmpty) {
    struct FailureCase {
        std::string name;
        std::string page1;
        bool json;
        bool custom;
        std::string failure;  // exact for program messages, a fragment for diagnostics
    };
    const std::vector<FailureCase> cases = {
        {"missing html_url", R"([{"public": true, "full_name": "kestrune/a"}])", false, false, "'html_url'"},
        {"missing public", R"([{"full_name": "kestrune/a", "html_url": "u"}])", false, false, "'public'"},
        {"public of another kind", R"([{"public": "yes", "full_name": "kestrune/a", "html_url": "u"}])", false, false,
         "not a truth value"},
        {"full_name of another kind", R"([{"public": true, "full_name": 7, "html_url": "u"}])", false, false,
         "neither text nor null"},
        {"page is not a list", R"({"message": "moved"})", true, false,
         "the answer of " + page_url(KESTRUNE, 1, "***") + " is not a list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandHarness harness;
        harness.fake->on("GET", page_url(KESTRUNE, 1), c.page1);
        const Outcome outcome = run_command<Repos>(harness, repos_options(KESTRUNE, false, c.json));
        EXPECT_EQ(outcome.custom, c.custom);
        EXPECT_NE(outcome.failure.find(c.failure), std::string::npos) << outcome.failure;
        // Nothing may have been written before the faulty record or page was met.
        EXPECT_EQ(outcome.out, "");
    }
}

TEST(ShowRepos, RefusedPageOrMissingTemplateIsTheProgramsMessage) {
    {
        CommandHarness harness;
        // Page 1 is good and full, so its two rows are known before page 2 is refused, and still
        // neither may be printed. Writing a page as soon as it arrives would break this.
        harness.fake->on("GET", page_url(KESTRUNE, 1), page({repo("a", true), repo("b", true)}));
        harness.fake->on("GET", page_url(KESTRUNE, 2), std::vector<FakeTransport::Reply>{{404, "Not Found", "{}"}});
        const Outcome outcome = run_command<Repos>(harness, repos_options(KESTRUNE));
        EXPECT_TRUE(outcome.custom);
        EXPECT_EQ(outcome.failure,
                  "request " + page_url(KESTRUNE, 2, "***") + " failed: status code: 404: reason: Not Found");
        EXPECT_EQ(outcome.out, "");
    }
    {
        Json profile = command_profile();
        // The message names the missing key, and it must come before anything is sent.
        profile["api"].erase("orgs_repos");
        CommandHarness harness(user_content(), profile);
        const Outcome outcome = run_command<Repos>(harness, repos_options(KESTRUNE));
        EXPECT_EQ(outcome.failure, "read config failed: 'orgs_repos'");
        EXPECT_TRUE(harness.fake->sent.empty());
    }
}

}  // namespace
