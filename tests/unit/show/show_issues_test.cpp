// `vantle show issue`: requests, passes, the community filter, rows and failures.

#include <gtest/gtest.h>

#include <algorithm>

#include "constants/vocabulary.h"
#include "show/issues.h"
#include "show_harness.h"

using namespace show_test;

namespace {

// Runs the issue listing in process against canned answers and compares the requests sent, the
// text written and the failure raised. The listing asks for the current user first, then reads the
// assigned and created passes page by page, joins them into one list and writes it as plain lines,
// a table or JSON. The tests follow that path: addresses, paging, rows, joining, the community
// filter, and failures that must leave the output empty. Answers have to be registered on the
// harness before the command runs, and a new harness per case keeps recorded requests apart.
const std::string M = MAGENTA, X = RESET;

// Gives the options as the command line would after "show issue", with the given values laid over
// what the parser yields; with no argument the tests see the defaults.
ShowIssuesOptions issues_options(const Json& given = Json::object()) {
    return parsed_options<ShowIssuesOptions>({"show", "issue"}, given);
}

const std::string kUserUrl = kApiUrl + "/user" + kQuery;

// Builds the full address the listing is expected to ask for. It is compared as a whole string, so
// the order of the parameters counts too. The default arguments match a run without options, and
// per_page is the harness's page size of 2, which decides when a page counts as full.
std::string issues_url(int page, const std::string& filter, const std::string& sort = "created",
                       const std::string& state = "all", const std::string& direction = "desc") {
    return kApiUrl + "/user/issues" + kQuery + "&page=" + std::to_string(page) + "&per_page=2&state=" + state +
           "&sort=" + sort + "&direction=" + direction + "&filter=" + filter;
}

// The number is the issue's id too: the same number in both passes is the same issue.
Json issue(const Json& number, const Json& state = "open", const std::string& author = "ann") {
    // The title is "t" and the number's JSON text, so 12 gives t12, while the text A1 gives t"A1"
    // with its quotes. The default author is the login most tests serve, and the namespace is one
    // the community filter accepts, so an unchanged issue passes that filter.
    return Json{{"id", number},
                {"number", number},
                {"state", state},
                {"title", "t" + Json(number).dump()},
                {"user", {{"login", author}}},
                {"html_url", "u"},
                {"repository", {{"namespace", {{"name", "kestrune"}}}}}};
}

// The sort word depends on the api_type of the user's settings: gitee gets "created" as given,
// while gitcode and an empty api_type get "created_at". State and direction go into the address
// unchanged, even a state such as "progressing".
TEST(ShowIssues, RequestsTheUserFirstThenTheAssignedAndCreatedPasses) {
    struct RequestCase {
        std::string name;
        std::string api_type;
        Json given;
        std::vector<std::string> urls;  // after the current-user request
    };
    const std::vector<RequestCase> cases = {
        {"gitee keeps the sort word", "gitee", {}, {issues_url(1, "assigned"), issues_url(1, "created")}},
        {"gitcode adds _at",
         "gitcode",
         {{"sort", "updated"}},
         {issues_url(1, "assigned", "updated_at"), issues_url(1, "created", "updated_at")}},
        {"no api_type adds _at",
         "",
         {},
         {issues_url(1, "assigned", "created_at"), issues_url(1, "created", "created_at")}},
        {"assigned only", "gitee", {{"filter", "assigned"}}, {issues_url(1, "assigned")}},
        {"created only, state and direction passed unchanged",
         "gitee",
         {{"filter", "created"}, {"state", "progressing"}, {"direction", "asc"}},
         {issues_url(1, "created", "created", "progressing", "asc")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandHarness harness(user_content(c.api_type));
        harness.fake->on("GET", kUserUrl, R"({"login": "ann"})");
        // Registered without a query, this answers both passes. An empty page is short, so a pass
        // ends after one request and the expected list needs page 1 alone.
        harness.fake->on("GET", kApiUrl + "/user/issues", "[]");
        const Outcome outcome = run_command<Issues>(harness, issues_options(c.given));
        EXPECT_EQ(outcome.failure, "");
        std::vector<std::string> want = {kUserUrl};
        want.insert(want.end(), c.urls.begin(), c.urls.end());
        // The lists are compared in order, which proves that the user is asked for first and the
        // assigned pass comes before the created one.
        EXPECT_EQ(harness.urls(), want);
    }
}

TEST(ShowIssues, FullPageAsksForTheNextOneAndAnIssueOfBothPassesIsListedOnce) {
    CommandHarness harness;
    harness.fake->on("GET", kUserUrl, R"({"login": "ann"})");
    // Two items fill a page of 2, so page 2 is asked for; it holds one item and ends the pass. The
    // created page is short as well, so no page 2 of that pass may appear among the requests.
    harness.fake->on("GET", issues_url(1, "assigned"), page({issue("A1"), issue("A2")}));
    harness.fake->on("GET", issues_url(2, "assigned"), page({issue("A3")}));
    harness.fake->on("GET", issues_url(1, "created"), page({issue("A1")}));
    const Outcome outcome = run_command<Issues>(harness, issues_options({{"columns", "number"}}));
    EXPECT_EQ(harness.urls(), (std::vector<std::string>{kUserUrl, issues_url(1, "assigned"), issues_url(2, "assigned"),
                                                        issues_url(1, "created")}));
    // A1 comes back in the created pass with the same id and is dropped there, so it keeps its
    // place from the assigned pass.
    EXPECT_EQ(outcome.out, "A1\nA2\nA3\n");
}

TEST(ShowIssues, RowsCarryStateColourNumberTextAndLogin) {
    CommandHarness harness;
    harness.fake->on("GET", kUserUrl, R"({"login": "ann"})");
    // The states cover the four with a colour of their own and three without: "progressing", null,
    // and "Open", whose capital letter keeps it from matching "open". The numbers cover text, an
    // integer and null.
    harness.fake->on("GET", issues_url(1, "assigned"),
                     page({issue("I1", "open"), issue(7, "closed"), issue("I3", "processing"), issue("I4", "rejected"),
                           issue("I5", "progressing"), issue("I6", nullptr), issue(nullptr, "Open")}));
    harness.fake->on("GET", issues_url(2, "assigned"), "[]");
    harness.fake->on("GET", issues_url(1, "created"), "[]");
    const Outcome outcome =
        run_command<Issues>(harness, issues_options({{"pretty", true}, {"columns", "state,number"}}));
    EXPECT_EQ(outcome.failure, "");
    // The widest state, "[progressing]", has 13 characters, so the column takes 14 with its space:
    // "[open]" is followed by 8 spaces and "state" by 9. The padding lies inside the colour,
    // before the reset. A null state is written as [None] in gray, and a null number leaves its
    // cell empty.
    EXPECT_EQ(outcome.out, M + "state         number " + X + "\n" +      //
                               GREEN + "[open]        " + X + "I1\n" +   //
                               RED + "[closed]      " + X + "7\n" +      //
                               BLUE + "[processing]  " + X + "I3\n" +    //
                               YELLOW + "[rejected]    " + X + "I4\n" +  //
                               GRAY + "[progressing] " + X + "I5\n" +    //
                               GRAY + "[None]        " + X + "I6\n" +    //
                               GRAY + "[Open]        " + X + "\n");
}

TEST(ShowIssues, AnIssueBothAssignedAndCreatedShowsOnceInEveryMode) {
    // The author is not the current user, yet the issue is listed, because the community filter is
    // off in this test.
    const Json one = issue(12, "open", "bob");
    struct ModeCase {
        bool pretty, json;
        std::string out;
    };
    // The same issue is expected as a plain line, a table row and a JSON list. In the table a
    // column is as wide as the longer of heading and value plus one space: "12" is padded to 7 for
    // "number", "t12" to 6 for "title". The JSON form gives back the whole issue, not just the
    // columns, and ends without a line feed.
    const std::vector<ModeCase> cases = {
        {false, false, "[open]: 12: t12: bob: u\n"},
        {true, false,
         M + "state  number title login url" + X + "\n" +  //
             GREEN + "[open] " + X + "12     t12   bob   u\n"},
        {false, true, "[" + json_text(one) + "]"},
    };
    for (const auto& c : cases) {
        CommandHarness harness;
        harness.fake->on("GET", kUserUrl, R"({"login": "ann"})");
        harness.fake->on("GET", kApiUrl + "/user/issues", page({one}));
        const Outcome outcome = run_command<Issues>(harness, issues_options({{"pretty", c.pretty}, {"json", c.json}}));
        EXPECT_EQ(outcome.out, c.out);
    }
}

// The two passes join into one list: merged by the key they were asked to be sorted by, each issue
// once where it first appears, and -limit taken of the joined list with no page more than it needs.
TEST(ShowIssues, PassesJoinInTheOrderAskedForEachIssueOnce) {
    // An issue with its id, times and the fields that tell issues apart when there is no id.
    const auto timed = [](const Json& number, const std::string& created, const std::string& updated = "") {
        Json out = issue(number);
        if (!created.empty()) out["created_at"] = "2024-05-01T10:" + created + ":00+08:00";
        if (!updated.empty()) out["updated_at"] = "2024-05-01T10:" + updated + ":00Z";
        return out;
    };
    // The id and the page address are taken away before the given fields are laid over, so a case
    // can put html_url back, as the "h/1" one does, and be told apart by that field alone.
    const auto without_id = [](Json item, const Json& fields) {
        item.erase("id");
        item["html_url"] = nullptr;
        for (const auto& [key, value] : fields.items()) item[key] = value;
        return item;
    };
    const Json in_r1{{"full_name", "a/r1"}};
    struct JoinCase {
        std::string name;
        Json given;
        std::vector<Json> assigned, created;
        std::string out;
    };
    // An issue's identity is tried in the order id, html_url, url, then repository with number;
    // when none is there, as with the two bare A issues, both stay. The case of other zones needs
    // real time arithmetic: 10:30+08:00 is 02:30Z, earlier than 03:00Z, so C comes first although
    // its text sorts lower. In the last case the joined order is A (06), C (05), B (04), and the
    // limit of 3 cuts it there.
    const std::vector<JoinCase> cases = {
        {"created, newest first: one run over both passes", {}, {timed("A", "03"), timed("B", "01")},
         {timed("C", "04"), timed("D", "02")}, "C\nA\nD\nB\n"},
        {"oldest first", {{"direction", "asc"}}, {timed("B", "01"), timed("A", "03")},
         {timed("D", "02"), timed("C", "04")}, "B\nD\nA\nC\n"},
        {"updated: the key is updated_at", {{"sort", "updated"}}, {timed("A", "01", "03")},
         {timed("C", "09", "04")}, "C\nA\n"},
        {"times in other zones compare as instants", {}, {timed("A", "30")},
         {[&] { Json c = issue("C"); c["created_at"] = "2024-05-01T03:00:00Z"; return c; }()}, "C\nA\n"},
        {"an issue of both passes: once, where it first appears", {}, {timed("A", "03")},
         {timed("A", "03"), timed("C", "01")}, "A\nC\n"},
        {"equal times keep the assigned pass first", {}, {timed("A", "03")}, {timed("C", "03")}, "A\nC\n"},
        {"no times: the passes one after the other", {}, {issue("A"), issue("B")}, {issue("C")},
         "A\nB\nC\n"},
        {"no id: the same page is the same issue", {},
         {without_id(issue("A"), {{"html_url", "h/1"}})}, {without_id(issue("B"), {{"html_url", "h/1"}})}, "A\n"},
        {"no id, no page: the same API address", {},
         {without_id(issue("A"), {{"url", "api/1"}})}, {without_id(issue("B"), {{"url", "api/1"}})}, "A\n"},
        {"then the same repository and number", {},
         {without_id(issue("A"), {{"repository", in_r1}})}, {without_id(issue("A"), {{"repository", in_r1}}),
                                                             without_id(issue("A"), {{"repository", {{"full_name", "a/r2"}}}})},
         "A\nA\n"},
        {"nothing to tell them apart: both listed", {}, {without_id(issue("A"), {})},
         {without_id(issue("A"), {})}, "A\nA\n"},
        {"-limit of the joined list: the first of each pass", {{"limit", "2"}},
         {timed("A", "05"), timed("B", "02"), timed("E", "01")}, {timed("C", "04"), timed("D", "03")}, "A\nC\n"},
        {"-limit past one page of each pass", {{"limit", "3"}},
         {timed("A", "06"), timed("B", "04"), timed("E", "02")}, {timed("C", "05"), timed("D", "03"), timed("F", "01")},
         "A\nC\nB\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case written with {} holds a JSON null, and value() throws on anything but an object,
        // so null becomes an empty object before the lookups below.
        Json given = c.given.is_object() ? c.given : Json::object();
        const std::string sort = given.value("sort", "created");
        const std::string direction = given.value("direction", "desc");
        CommandHarness harness;
        harness.fake->on("GET", kUserUrl, R"({"login": "ann"})");
        std::vector<std::string> urls = {kUserUrl};
        for (const auto& [filter, items] : {std::pair{"assigned", c.assigned}, std::pair{"created", c.created}}) {
            // Pages of two (the harness's page size), the last one short; a limit needs the pages
            // that hold its items.
            const long limit = std::stol(given.value("limit", "0"));
            // The pass ends with a short page, which may be empty: three items make pages of 2 and
            // 1, two items make a full page and an empty one, and one item makes a single page.
            const long pages = static_cast<long>(items.size()) / 2 + 1;
            // All items of the limit may come from one pass, so a pass is read up to the limit
            // divided by the page size, rounded up: a limit of 2 needs (2 + 1) / 2 = 1 page, a
            // limit of 3 needs (3 + 1) / 2 = 2.
            const long asked = limit > 0 ? std::min(pages, (limit + 1) / 2) : pages;
            for (int n = 1; n <= pages; ++n) {
                const auto first = items.begin() + std::min<long>(2 * (n - 1), static_cast<long>(items.size()));
                // The cap keeps the range inside the list: for three items, page 2 runs from index
                // 2 to min(4, 3) = 3.
                const auto last = items.begin() + std::min<long>(2 * n, static_cast<long>(items.size()));
                harness.fake->on("GET", issues_url(n, filter, sort, "all", direction), page({first, last}));
                // Pages beyond the limit are still registered but not expected, so a needless
                // request shows up as an extra address in the comparison.
                if (n <= asked) urls.push_back(issues_url(n, filter, sort, "all", direction));
            }
        }
        given["columns"] = "number";
        const Outcome outcome = run_command<Issues>(harness, issues_options(given));
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(outcome.out, c.out);
        std::vector<std::string> sent = harness.urls();
        // The passes may take turns in asking for pages, so the addresses after the first are
        // compared without regard to order. The first stays in place: it must be the user request.
        std::sort(sent.begin() + 1, sent.end());
        std::sort(urls.begin() + 1, urls.end());
        EXPECT_EQ(sent, urls);
    }
}

TEST(ShowIssues, CommunityFilter) {
    struct FilterCase {
        std::string name;
        std::string filter;
        Json issue;  // fields over a base issue by "ann" in a kestrune namespace; kAbsent removes one
        bool kept;
        std::string login = "ann";  // the current user's login
    };
    // A marker text is needed because null is itself a tested value: a field that is null and a
    // field that is missing lead to different results for the author and the repository.
    const Json kAbsent = "<absent>";
    const Json others{{"user", {{"login", "bob"}}}, {"assignee", {{"login", "carl"}}}};
    // Fields are replaced whole at the top level, not merged, so a case that gives a repository
    // loses the base issue's namespace unless it names one again.
    const auto with = [&kAbsent](const Json& base, const Json& more) {
        Json out = base;
        for (const auto& [key, value] : more.items()) {
            if (value == kAbsent)
                out.erase(key);
            else
                out[key] = value;
        }
        return out;
    };
    const Json in_kestrune{{"name", "kestrune"}};
    const auto repository = [](const Json& fields) { return Json{{"repository", fields}}; };
    // An issue by bob; the assignee decides for a current user whose login is empty.
    const auto assigned = [](const Json& assignee) {
        return Json{{"user", {{"login", "bob"}}}, {"assignee", assignee}};
    };
    // An issue has to pass two tests. Its organisation is the enterprise if that is not empty,
    // otherwise the namespace, and the name is compared without regard to case. With the filter
    // "all", the author or the assignee must also be the current user; "assigned" and "created"
    // skip this. An assignee that is missing, null or empty counts as the login "", so it matches
    // a user whose login is empty, while a map with other fields but no login matches nobody.
    const std::vector<FilterCase> cases = {
        {"own issue in the community", "all", {}, true},
        {"author and assignee both others: dropped with all", "all", others, false},
        {"... kept with assigned, the login test is skipped", "assigned", others, true},
        {"... kept with created", "created", others, true},
        {"assigned to the user", "all", {{"user", {{"login", "bob"}}}, {"assignee", {{"login", "ann"}}}}, true},
        {"no author at all", "all", {{"user", Json::object()}}, false},
        {"author absent: matches nothing, no failure",
         "all",
         {{"user", kAbsent}, {"assignee", {{"login", "carl"}}}},
         false},
        {"author empty text: matches nothing", "all", {{"user", ""}, {"assignee", {{"login", "carl"}}}}, false},
        {"author empty list: matches nothing",
         "all",
         {{"user", Json::array()}, {"assignee", {{"login", "carl"}}}},
         false},
        {"author without login: matches nothing", "all", {{"user", {{"name", "Ann"}}}}, false},
        {"assignee absent counts as the empty login", "all", assigned(kAbsent), true, ""},
        {"assignee null counts as the empty login", "all", assigned(nullptr), true, ""},
        {"assignee empty text counts as the empty login", "all", assigned(""), true, ""},
        {"assignee empty list counts as the empty login", "all", assigned(Json::array()), true, ""},
        {"assignee empty map counts as the empty login", "all", assigned(Json::object()), true, ""},
        {"assignee with a login is no empty login", "all", assigned({{"login", "carl"}}), false, ""},
        {"assignee map without login matches nothing", "all", assigned({{"name", "Carl"}}), false, ""},
        {"assignee absent is no match for a real login", "all", assigned(kAbsent), false},
        {"namespace name in capitals", "all", repository({{"namespace", {{"name", "Src-Kestrune"}}}}), true},
        {"other organisation", "all", repository({{"namespace", {{"name", "kestrune-x"}}}}), false},
        {"enterprise before namespace", "all",
         repository({{"enterprise", {{"name", "KESTRUNE"}}}, {"namespace", {{"name", "other"}}}}), true},
        {"enterprise of another organisation wins over the namespace", "all",
         repository({{"enterprise", {{"name", "other"}}}, {"namespace", in_kestrune}}), false},
        {"empty enterprise: namespace decides", "all",
         repository({{"enterprise", Json::object()}, {"namespace", in_kestrune}}), true},
        {"null enterprise: namespace decides", "all",
         repository({{"enterprise", nullptr}, {"namespace", {{"name", "other"}}}}), false},
        {"enterprise empty text: namespace decides", "all",
         repository({{"enterprise", ""}, {"namespace", in_kestrune}}), true},
        {"enterprise empty list: namespace decides", "all",
         repository({{"enterprise", Json::array()}, {"namespace", in_kestrune}}), true},
        {"enterprise empty, namespace of another organisation", "all",
         repository({{"enterprise", ""}, {"namespace", {{"name", "other"}}}}), false},
        {"no organisation", "all", repository(Json::object()), false},
        {"namespace null: dropped", "all", repository({{"namespace", nullptr}}), false},
        {"namespace empty text: dropped", "all", repository({{"namespace", ""}}), false},
        {"namespace empty list: dropped", "all", repository({{"namespace", Json::array()}}), false},
        {"enterprise and namespace both empty: dropped", "all",
         repository({{"enterprise", Json::array()}, {"namespace", ""}}), false},
        {"repository absent: dropped", "all", {{"repository", kAbsent}}, false},
        {"repository empty text: dropped", "all", repository(""), false},
        {"repository empty list: dropped", "all", repository(Json::array()), false},
        {"organisation without name", "all", repository({{"namespace", {{"path", "kestrune"}}}}), false},
        {"organisation with an empty name", "all", repository({{"namespace", {{"name", ""}}}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandHarness harness;
        // An empty login is still a login here; an answer without the field is a failure, covered
        // by the next test.
        harness.fake->on("GET", kUserUrl, Json{{"login", c.login}}.dump());
        harness.fake->on("GET", kApiUrl + "/user/issues", page({with(issue("I1"), c.issue)}));
        const Outcome outcome = run_command<Issues>(
            harness, issues_options({{"filter", c.filter}, {"kestrune", true}, {"columns", "number"}}));
        EXPECT_EQ(outcome.failure, "");
        // A dropped issue leaves an empty listing, which is still written as one line feed,
        // without any message.
        EXPECT_EQ(outcome.out, c.kept ? "I1\n" : "\n");
    }
}

TEST(ShowIssues, FailuresLeaveStandardOutputEmpty) {
    struct FailureCase {
        std::string name;
        std::string user;
        Json issue;
        Json given;
        std::string fragment;
    };
    // A valid issue, so in its case the user's answer is the one thing that can fail.
    const Json good = issue("I1");
    const Json kestrune_all{{"kestrune", true}};
    // Null or a value of the wrong kind is a failure here, where the filter test above lets
    // missing and empty values pass quietly. The checks come before a match can settle the matter:
    // a null author fails although the assignee is the user, and an enterprise given as text fails
    // although the namespace would be accepted. The first case shows that the login is required
    // even with no filter and JSON output.
    const std::vector<FailureCase> cases = {
        {"user without login, no filter, json", R"({"name": "Ann"})", good, {{"json", true}}, "'login'"},
        {"null author under the filter", R"({"login": "ann"})", {{"user", nullptr}}, kestrune_all, "'user'"},
        {"null repository under the filter",
         R"({"login": "ann"})",
         {{"user", {{"login", "ann"}}}, {"repository", nullptr}},
         kestrune_all,
         "'repository'"},
        {"null organisation name",
         R"({"login": "ann"})",
         {{"user", {{"login", "ann"}}}, {"repository", {{"namespace", {{"name", nullptr}}}}}},
         kestrune_all,
         "name"},
        {"null author under the filter, even with assignee",
         R"({"login": "ann"})",
         {{"user", nullptr}, {"assignee", {{"login", "ann"}}}},
         kestrune_all,
         "'user' of an issue is null"},
        {"author of another kind under the filter", R"({"login": "ann"})", {{"user", "ann"}}, kestrune_all, "'user'"},
        {"repository of another kind",
         R"({"login": "ann"})",
         {{"user", {{"login", "ann"}}}, {"repository", "kestrune/a"}},
         kestrune_all,
         "'repository' of an issue is not a map"},
        {"enterprise of another kind",
         R"({"login": "ann"})",
         {{"user", {{"login", "ann"}}},
          {"repository", {{"enterprise", "kestrune"}, {"namespace", {{"name", "kestrune"}}}}}},
         kestrune_all,
         "'enterprise'"},
        {"namespace of another kind",
         R"({"login": "ann"})",
         {{"user", {{"login", "ann"}}}, {"repository", {{"namespace", Json::array({"kestrune"})}}}},
         kestrune_all,
         "'namespace'"},
        {"organisation name of another kind",
         R"({"login": "ann"})",
         {{"user", {{"login", "ann"}}}, {"repository", {{"namespace", {{"name", 7}}}}}},
         kestrune_all,
         "name"},
        {"issue without title",
         R"({"login": "ann"})",
         {{"number", "1"}, {"state", "open"}, {"user", {{"login", "a"}}}, {"html_url", "u"}},
         {},
         "'title'"},
        {"number of another kind",
         R"({"login": "ann"})",
         [] {
             Json i = issue("x");
             // Integers are accepted, as the 7 in the row test shows; a fraction is not.
             i["number"] = 1.5;
             return i;
         }(),
         {},
         "neither text nor null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandHarness harness;
        harness.fake->on("GET", kUserUrl, c.user);
        harness.fake->on("GET", kApiUrl + "/user/issues", page({c.issue}));
        const Outcome outcome = run_command<Issues>(harness, issues_options(c.given));
        EXPECT_FALSE(outcome.custom);
        // A part of the message is enough here, mostly the name of the field at fault, so the rest
        // of the wording may change without breaking the case.
        EXPECT_NE(outcome.failure.find(c.fragment), std::string::npos) << outcome.failure;
        // The issue is fetched before it is found to be bad, so empty output shows that nothing is
        // written until the rows are complete.
        EXPECT_EQ(outcome.out, "");
    }
}

TEST(ShowIssues, RefusedRequestOrMissingTemplateEndsTheListingBeforeAnyOutput) {
    struct RefusalCase {
        std::string name;
        std::string refused;  // the address the service refuses; "" refuses nothing
        std::string missing;  // the URL template left out of the profile; "" leaves none out
        std::vector<std::string> urls;
        std::string failure;
    };
    // The requests show how far a run got. A missing user_issues template is noticed after the
    // user has been asked for, a missing user template before any request. In the messages the
    // token in the address is masked as ***, while the recorded addresses carry the real query.
    const std::vector<RefusalCase> cases = {
        {"current user refused: no issue request",
         kUserUrl,
         "",
         {kUserUrl},
         "request " + kApiUrl + "/user?access_token=*** failed: status code: 401: reason: Unauthorized"},
        {"created pass refused: the assigned items are discarded",
         issues_url(1, "created"),
         "",
         {kUserUrl, issues_url(1, "assigned"), issues_url(1, "created")},
         "request " + kApiUrl +
             "/user/issues?access_token=***&page=1&per_page=2&state=all&sort=created&direction="
             "desc&filter=created failed: status code: 401: reason: Unauthorized"},
        {"no user_issues template", "", "user_issues", {kUserUrl}, "read config failed: 'user_issues'"},
        {"no user template", "", "user", {}, "read config failed: 'user'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json profile = command_profile();
        // The template has to go before the harness is built, since the harness takes the profile
        // in its constructor.
        if (!c.missing.empty()) profile["api"].erase(c.missing);
        CommandHarness harness(user_content(), profile);
        harness.fake->on("GET", kUserUrl, R"({"login": "ann"})");
        harness.fake->on("GET", issues_url(1, "assigned"), page({issue("I1")}));
        harness.fake->on("GET", issues_url(1, "created"), page({issue("I2")}));
        // This comes after the good answers and names the same address as one of them; the case
        // relies on the later registration being the one served.
        if (!c.refused.empty())
            harness.fake->on("GET", c.refused, std::vector<FakeTransport::Reply>{{401, "Unauthorized", "{}"}});
        const Outcome outcome = run_command<Issues>(harness, issues_options());
        // These failures are of the custom kind, unlike the malformed answers of the test above,
        // which expect the flag to be false.
        EXPECT_TRUE(outcome.custom);
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(harness.urls(), c.urls);
        // In the second case I1 has already arrived when the created pass is refused, and it must
        // not be written as a partial listing.
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "");
    }
}

}  // namespace
