// `vantle show proj`: the user's repositories, sort and direction, the -create selection, rows.

#include <gtest/gtest.h>

#include "constants/vocabulary.h"
#include "show/project.h"
#include "show_harness.h"

using namespace show_test;

namespace {

const std::string M = MAGENTA, X = RESET;
const std::string kUserUrl = kApiUrl + "/user" + kQuery;

ShowProjectOptions project_options(const Json& given = Json::object()) {
    return parsed_options<ShowProjectOptions>({"show", "proj"}, given);
}

// Gives the exact address expected of one page request. The tests compare whole strings, so the
// order of the parameters matters. The page size is 2: a page with two items is followed by a
// request for the next one, while a shorter page ends the list. A test that scripts two
// repositories on page 1 must therefore script page 2 as well.
std::string repos_url(int page, const std::string& tail = "&sort=full_name") {
    return kApiUrl + "/user/repos" + kQuery + "&page=" + std::to_string(page) + "&per_page=2" + tail;
}

Json repo(const std::string& full_name, const Json& is_public = true) {
    return Json{{"full_name", full_name},
                {"human_name", full_name},
                {"public", is_public},
                {"html_url", "https://web.test/" + full_name}};
}

TEST(ShowProject, SortAndDirectionInThePageRequests) {
    struct QueryCase {
        std::string api_type;
        Json given;
        std::string tail;
    };
    // Without a sort option the request still carries sort=full_name, whereas a direction is sent
    // only when one was given. The expected tail is the same in form for each api type.
    const std::vector<QueryCase> cases = {
        {"gitee", {}, "&sort=full_name"},
        {"gitcode", {{"sort", "created"}}, "&sort=created"},
        {"", {{"sort", "pushd"}, {"direction", "desc"}}, "&sort=pushd&direction=desc"},
        {"gitee", {{"sort", "updated"}, {"direction", "asc"}}, "&sort=updated&direction=asc"},
    };
    for (const auto& c : cases) {
        CommandHarness harness(user_content(c.api_type));
        // Page 1 is full, so the command has to ask for page 2, and this shows that sort and
        // direction are repeated on the later request too.
        harness.fake->on("GET", repos_url(1, c.tail), page({repo("ann/a"), repo("ann/b")}));
        harness.fake->on("GET", repos_url(2, c.tail), "[]");
        const Outcome outcome = run_command<Project>(harness, project_options(c.given));
        EXPECT_EQ(outcome.failure, "");
        // Without -create the current user is never requested.
        EXPECT_EQ(harness.urls(), (std::vector<std::string>{repos_url(1, c.tail), repos_url(2, c.tail)}));
    }
}

TEST(ShowProject, CreateKeepsTheLoginsOwnRepositoriesAndAsksForTheUserLast) {
    CommandHarness harness;
    // The three names separate ownership from mere resemblance. "ann/tool" belongs to the login,
    // "kestrune/made-by-ann" only mentions it after the slash, and "anna/tool" only starts with
    // the same letters. The owner part has to match the login as a whole.
    harness.fake->on("GET", repos_url(1), page({repo("ann/tool"), repo("kestrune/made-by-ann")}));
    // One item is less than a full page, so no page 3 is requested and the user request comes
    // next.
    harness.fake->on("GET", repos_url(2), page({repo("anna/tool")}));
    harness.fake->on("GET", kUserUrl, R"({"login": "ann"})");
    const Outcome outcome = run_command<Project>(harness, project_options({{"create", true}, {"columns", "full_name"}}));
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(harness.urls(), (std::vector<std::string>{repos_url(1), repos_url(2), kUserUrl}));
    EXPECT_EQ(outcome.out, "ann/tool\n") << "anna/tool is not ann's";
}

TEST(ShowProject, UrlFallsBackToTheHomepage) {
    struct UrlCase {
        std::string name;
        Json fields;  // html_url and homepage as the service sent them; "absent" leaves one out
        std::string url;
    };
    const std::vector<UrlCase> cases = {
        {"html_url wins", {{"html_url", "h"}, {"homepage", "p"}}, "h"},
        {"html_url absent", {{"html_url", "absent"}, {"homepage", "p"}}, "p"},
        {"html_url null", {{"html_url", nullptr}, {"homepage", "p"}}, "p"},
        {"html_url empty", {{"html_url", ""}, {"homepage", "p"}}, "p"},
        {"both absent", {{"html_url", "absent"}, {"homepage", "absent"}}, ""},
        {"homepage null", {{"html_url", ""}, {"homepage", nullptr}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json item = repo("ann/a");
        // repo() always fills html_url. Without this erase, a case marked "absent" would still
        // carry the default address and never reach the homepage.
        item.erase("html_url");
        for (const auto& [key, value] : c.fields.items())
            if (value != "absent") item[key] = value;
        CommandHarness harness;
        harness.fake->on("GET", repos_url(1), page({item}));
        const Outcome outcome = run_command<Project>(harness, project_options());
        EXPECT_EQ(outcome.failure, "");
        // An empty address leaves the row ending in the colon after full_name, without a trailing
        // space: "[public]: ann/a: ann/a:".
        EXPECT_EQ(outcome.out, "[public]: ann/a: ann/a:" + (c.url.empty() ? "" : " " + c.url) + "\n");
    }
}

TEST(ShowProject, PrintsEachMode) {
    Json wide = repo("ann/b", false);
    // These four characters are double-width, taking 8 terminal cells. In the 10-cell human_name
    // column they need 2 cells of padding plus the separator, hence the three spaces expected
    // below. Padding by bytes or by character count would shift the following columns.
    wide["human_name"] = "\u4e2d\u6587\u540d\u5b57";
    const std::vector<Json> items = {repo("ann/a"), wide};
    struct ModeCase {
        bool pretty, json;
        std::string out;
    };
    // In the pretty table the header is padded to the full table width: "url" plus 19 spaces
    // equals the 22 characters of the longest address. Only the state cell of a data row is
    // coloured. The JSON form joins the items with ", " and ends without a newline.
    const std::vector<ModeCase> cases = {
        {false, false,
         "[public]: ann/a: ann/a: https://web.test/ann/a\n"
         "[private]: \u4e2d\u6587\u540d\u5b57: ann/b: https://web.test/ann/b\n"},
        {true, false,
         M + "state     human_name full_name url" + std::string(19, ' ') + X + "\n" +      //
             GREEN + "[public]  " + X + "ann/a      ann/a     https://web.test/ann/a\n" +  //
             RED + "[private] " + X + "\u4e2d\u6587\u540d\u5b57   ann/b     https://web.test/ann/b\n"},
        {false, true, "[" + json_text(items[0]) + ", " + json_text(items[1]) + "]"},
    };
    for (const auto& c : cases) {
        CommandHarness harness;
        harness.fake->on("GET", repos_url(1), page(items));
        harness.fake->on("GET", repos_url(2), "[]");
        const Outcome outcome = run_command<Project>(harness, project_options({{"pretty", c.pretty}, {"json", c.json}}));
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(outcome.out, c.out);
    }
}

TEST(ShowProject, FailuresLeaveStandardOutputEmpty) {
    struct FailureCase {
        std::string name;
        Json item;
        Json given;
        std::string user;
        std::string fragment;
    };
    Json no_human = repo("ann/a");
    no_human.erase("human_name");
    Json numeric_name = repo("ann/a");
    numeric_name["full_name"] = 5;
    // The two -create cases use JSON mode on purpose. No rows are built there, so the failure can
    // only come from the ownership selection, which needs both a textual full_name and the user's
    // login.
    const std::vector<FailureCase> cases = {
        {"no human_name in simple mode", no_human, {}, "", "'human_name'"},
        {"full_name not text under -create, JSON mode too",
         numeric_name,
         {{"create", true}, {"json", true}},
         R"({"login": "ann"})",
         "'full_name'"},
        {"user without login under -create",
         repo("ann/a"),
         {{"create", true}, {"json", true}},
         R"({"id": 1})",
         "'login'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandHarness harness;
        harness.fake->on("GET", repos_url(1), page({c.item}));
        harness.fake->on("GET", kUserUrl, c.user);
        const Outcome outcome = run_command<Project>(harness, project_options(c.given));
        // Malformed answers are not flagged as custom, unlike the refusals and missing templates
        // of the next test.
        EXPECT_FALSE(outcome.custom);
        EXPECT_NE(outcome.failure.find(c.fragment), std::string::npos) << outcome.failure;
        EXPECT_EQ(outcome.out, "");
    }
    // JSON mode builds no rows, so the missing human_name is no failure there.
    CommandHarness harness;
    harness.fake->on("GET", repos_url(1), page({no_human}));
    EXPECT_EQ(run_command<Project>(harness, project_options({{"json", true}})).failure, "");
}

TEST(ShowProject, RefusedRequestOrMissingTemplateIsTheProgramsMessage) {
    struct RefusalCase {
        std::string name;
        std::string refused;  // the address the service refuses; "" refuses nothing
        std::string missing;  // the URL template left out of the profile; "" leaves none out
        Json given;
        std::vector<std::string> urls;
        std::string failure;
    };
    // Requests carry the real token, but messages show *** in its place, so the expected text
    // can't be built with repos_url().
    const std::string masked = "request " + kApiUrl + "/user/repos?access_token=***&page=";
    // The urls column shows how far each run gets. A missing user_repos template stops the command
    // before any request, while a missing user template is noticed only after both list pages,
    // because the user is looked up last.
    const std::vector<RefusalCase> cases = {
        {"refused first page",
         repos_url(1),
         "",
         {},
         {repos_url(1)},
         masked + "1&per_page=2&sort=full_name failed: status code: 403: reason: Forbidden"},
        {"refused second page: the first one is discarded",
         repos_url(2),
         "",
         {{"json", true}},
         {repos_url(1), repos_url(2)},
         masked + "2&per_page=2&sort=full_name failed: status code: 403: reason: Forbidden"},
        {"refused current user under -create",
         kUserUrl,
         "",
         {{"create", true}},
         {repos_url(1), repos_url(2), kUserUrl},
         "request " + kApiUrl + "/user?access_token=*** failed: status code: 403: reason: Forbidden"},
        {"no user_repos template", "", "user_repos", {}, {}, "read config failed: 'user_repos'"},
        {"no user template under -create",
         "",
         "user",
         {{"create", true}},
         {repos_url(1), repos_url(2)},
         "read config failed: 'user'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json profile = command_profile();
        if (!c.missing.empty()) profile["api"].erase(c.missing);
        CommandHarness harness(user_content(), profile);
        harness.fake->on("GET", repos_url(1), page({repo("ann/a"), repo("ann/b")}));
        harness.fake->on("GET", repos_url(2), "[]");
        harness.fake->on("GET", kUserUrl, R"({"login": "ann"})");
        // Registered after the good answers because it has to take the place of the one already
        // scripted for the same address.
        if (!c.refused.empty())
            harness.fake->on("GET", c.refused, std::vector<FakeTransport::Reply>{{403, "Forbidden", "{}"}});
        const Outcome outcome = run_command<Project>(harness, project_options(c.given));
        EXPECT_TRUE(outcome.custom);
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(harness.urls(), c.urls);
        EXPECT_EQ(outcome.out, "");
    }
}

}  // namespace
