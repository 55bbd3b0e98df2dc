// Text from the service that could drive the user's terminal: control characters in names,
// titles, states, reason phrases and answers are shown visibly, never written raw.

#include <gtest/gtest.h>

#include <functional>

#include "constants/vocabulary.h"
#include "manager/pull.h"
#include "show/issues.h"
#include "show/project.h"
#include "show/pull_requests.h"
#include "show/repos.h"
#include "show_harness.h"
#include "text/utf8.h"
#include "text/visible_text.h"
#include "json/shown_answer.h"

using namespace show_test;

namespace {

struct Hostile {
    const char* name;
    std::string raw;
    std::string shown;
};

// The pieces an attacker would use, each beside ordinary and CJK text.
const std::vector<Hostile> kHostile = {
    {"CSI clear screen", "r\x1b[2J", "r^[[2J"},
    {"OSC title", "\x1b]0;owned\x07", "^[]0;owned^G"},
    {"OSC 52 clipboard", "\x1b]52;c;aGk=\x07", "^[]52;c;aGk=^G"},
    {"BEL BS CR", "a\x07\x08\rb", "a^G^H^Mb"},
    {"LF and TAB", "a\nb\tc", "a^Jb^Ic"},
    {"NUL", std::string("a\0b", 3), "a^@b"},
    {"DEL", "a\x7f", "a^?"},
    {"C1 NEL and CSI", "a\xc2\x85\xc2\x9b" "2J", "a\\u0085\\u009b2J"},
    {"CJK beside controls", "\xe4\xb8\xad\x1b\xe6\x96\x87", "\xe4\xb8\xad^[\xe6\x96\x87"},
    {"unit separator, last C0", "\x1fz", "^_z"},
    // Bidirectional controls reorder what follows; invisible characters hide a difference.
    {"right-to-left override", "kestrune/\u202egnp.exe", "kestrune/\\u202egnp.exe"},
    {"every bidirectional control",
     "\u061c\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069",
     "\\u061c\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u202e\\u2066\\u2067\\u2068\\u2069"},
    {"invisible characters", "al\u200bpha\u2060\ufeff", "al\\u200bpha\\u2060\\ufeff"},
    {"CJK beside an override", "\u4e2d\u202e\u6587", "\u4e2d\\u202e\u6587"},
    // Every other format character and the line and paragraph separators, by Unicode's data: tag
    // characters spell hidden text; beyond U+FFFF the escapes are those of the surrogate pair.
    {"tag characters", "a\U000E0001\U000E0068\U000E0069\U000E007Fb",
     "a\\udb40\\udc01\\udb40\\udc68\\udb40\\udc69\\udb40\\udc7fb"},
    {"soft hyphen, invisible operators", "x\u00ady\u2061\u2062\u2063\u2064", "x\\u00ady\\u2061\\u2062\\u2063\\u2064"},
    {"Mongolian vowel separator, deprecated formats", "\u180e\u206a\u206b\u206c\u206d\u206e\u206f",
     "\\u180e\\u206a\\u206b\\u206c\\u206d\\u206e\\u206f"},
    {"interlinear annotation", "\ufff9a\ufffab\ufffb", "\\ufff9a\\ufffab\\ufffb"},
    {"line and paragraph separators", "a\u2028b\u2029c", "a\\u2028b\\u2029c"},
    {"format characters beyond U+FFFF", "\U0001D173\U000110BD\U00013430\U0001BCA0",
     "\\ud834\\udd73\\ud804\\udcbd\\ud80d\\udc30\\ud82f\\udca0"},
};

// Text that stays as it is: the zero-width joiners that scripts and emoji need, and the code
// points next to the rewritten ones.
const std::vector<std::string> kKept = {
    "\u200c\u200d",                                   // zero-width non-joiner and joiner
    "\U0001F469\u200d\U0001F4BB",                    // an emoji sequence joined by U+200D
    // neighbours of the rewritten
    "\u061b\u061d\u200a\u2010\u2027\u202f\u2065\u2070\ufefe\ufff0\ufff8\ufffc",
    "\u00ac\u00ae\u180d\u1810\U000E0000\U000E0002\U000E0080\U000E0100",
    "\u00a0\u00a9\u00ff\U0010FFFF",
};

// Bytes that start no UTF-8 character: each shown as "\x9b", the rest of the text as it is.
const std::vector<std::pair<std::string, std::string>> kNotUtf8 = {
    {"reason \x9b" "2J", "reason \\x9b2J"},                              // the 8-bit CSI
    {"\xff\xfe", "\\xff\\xfe"},
    {"\xc0\xaf", "\\xc0\\xaf"},                                         // an overlong "/"
    {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                              // a surrogate in UTF-8
    {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},                    // beyond U+10FFFF
    {"cut \xe4\xb8", "cut \\xe4\\xb8"},                                 // a character cut short
    {"\xe4\xb8\x1b\xad", "\\xe4\\xb8^[\\xad"},
    {"\xc2\x9b\x9b", "\\u009b\\x9b"},                                  // C1 in UTF-8, then alone
};

// The output without the program's own colour sequences.
std::string without_colours(std::string text) {
    for (const char* colour : {GREEN, RED, BLUE, MAGENTA, YELLOW, GRAY, RESET})
        for (size_t at = text.find(colour); at != std::string::npos; at = text.find(colour))
            text.erase(at, std::string(colour).size());
    return text;
}

// A raw C0 control other than the line feeds that end lines, DEL, a C1 control in UTF-8, a
// bidirectional control or invisible character in UTF-8, or text that is not UTF-8.
bool has_raw_control(const std::string& text) {
    if (!is_valid_utf8(text)) return true;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7f) return true;
        if (c == 0xc2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xe0) == 0x80) return true;
    }
    for (const char* disguise : {"\u061c", "\u200b", "\u200e", "\u200f", "\u202a", "\u202b", "\u202c", "\u202d",
                                 "\u202e", "\u2060", "\u2066", "\u2067", "\u2068", "\u2069", "\ufeff", "\u00ad",
                                 "\u180e", "\u2028", "\u2029", "\u2061", "\u206a", "\ufff9", "\U000E0001",
                                 "\U000E0068", "\U0001D173"})
        if (text.find(disguise) != std::string::npos) return true;
    return false;
}

struct Listing {
    const char* name;
    std::function<void(FakeTransport&, const std::string&)> serve;  // answers holding the text
    std::function<Json(const std::string&)> items;                   // what -j must give back
    std::function<void(Context&, const Json&)> run;
};

Json repo_item(const std::string& text) {
    return Json{{"full_name", "me/" + text}, {"public", true}, {"human_name", text}, {"html_url", text},
                {"fork", false}};
}

Json issue_item(const std::string& text) {
    return Json{{"state", text}, {"number", text}, {"title", text}, {"user", {{"login", text}}}, {"html_url", text}};
}

Json pull_item(const std::string& text) {
    const Json branch{{"label", text}, {"repo", {{"full_name", text}}}};
    return Json{{"created_at", "2026-01-02T03:04:05+08:00"}, {"state", text}, {"mergeable", true},
                {"title", text}, {"html_url", text}, {"head", branch}, {"base", branch}};
}

const std::vector<Listing> kListings = {
    {"show repo", [](FakeTransport& t, const std::string& s) { t.on("GET", kApiUrl + "/orgs/kestrune/repos", page({repo_item(s)})); },
     [](const std::string& s) { return Json::array({repo_item(s)}); },
     [](Context& ctx, const Json& modes) {
         Repos(parsed_options<ShowReposOptions>({"show", "repo"}, modes), ctx).run();
     }},
    {"show proj", [](FakeTransport& t, const std::string& s) { t.on("GET", kApiUrl + "/user/repos", page({repo_item(s)})); },
     [](const std::string& s) { return Json::array({repo_item(s)}); },
     [](Context& ctx, const Json& modes) {
         Project(parsed_options<ShowProjectOptions>({"show", "proj"}, modes), ctx).run();
     }},
    {"show issue",
     [](FakeTransport& t, const std::string& s) {
         t.on("GET", kApiUrl + "/user", Json{{"login", "me"}}.dump());
         t.on("GET", kApiUrl + "/user/issues", page({issue_item(s)}));
     },
     // Both passes give the same issue: it is listed once.
     [](const std::string& s) { return Json::array({issue_item(s)}); },
     [](Context& ctx, const Json& modes) {
         Issues(parsed_options<ShowIssuesOptions>({"show", "issue"}, modes), ctx).run();
     }},
    {"show pr",
     [](FakeTransport& t, const std::string& s) {
         t.on("GET", kApiUrl + "/user", Json{{"login", "me"}}.dump());
         t.on("GET", kApiUrl + "/repos/me/x/pulls", page({pull_item(s)}));
     },
     [](const std::string& s) { return Json::array({pull_item(s)}); },
     [](Context& ctx, const Json& modes) {
         Json given{{"repo_name", "me/x"}};
         given.update(modes);
         PullRequests(parsed_options<ShowPullRequestOptions>({"show", "pr"}, given), ctx).run();
     }},
};

TEST(HostileText, VisibleForm) {
    for (const Hostile& h : kHostile) {
        EXPECT_EQ(visible_text(h.raw), h.shown) << h.name;
        EXPECT_TRUE(needs_visible_form(h.raw)) << h.name;
    }
    EXPECT_EQ(visible_text("plain \xe4\xb8\xad\xe6\x96\x87 \xc2\xa0 text"), "plain \xe4\xb8\xad\xe6\x96\x87 \xc2\xa0 text");
    for (const std::string& kept : kKept) {
        EXPECT_EQ(visible_text(kept), kept);
        EXPECT_FALSE(needs_visible_form(kept)) << kept;
    }
    for (const auto& [raw, shown] : kNotUtf8) {
        EXPECT_EQ(visible_text(raw), shown);
        EXPECT_TRUE(needs_visible_form(raw)) << shown;
    }
    // Lines of several lines keep their line feeds and tabs, and only those.
    EXPECT_EQ(visible_lines("a\n\tb\r\x1b\u202e\x9b"), "a\n\tb^M^[\\u202e\\x9b");
}

TEST(HostileText, NoListingWritesARawControlAndJsonKeepsTheText) {
    const std::vector<Json> modes = {Json{{"pretty", false}, {"json", false}}, Json{{"pretty", true}, {"json", false}},
                                     Json{{"pretty", false}, {"json", true}}};
    for (const Listing& listing : kListings) {
        for (const Hostile& h : kHostile) {
            for (const Json& mode : modes) {
                CommandHarness harness;
                listing.serve(*harness.fake, h.raw);
                const Outcome outcome = capture([&] { listing.run(harness.ctx, mode); });
                const std::string where = std::string(listing.name) + ", " + h.name + ", " + mode.dump();
                ASSERT_EQ(outcome.failure, "") << where;
                EXPECT_FALSE(has_raw_control(without_colours(outcome.out))) << where;
                EXPECT_EQ(outcome.err, "") << where;
                if (mode["json"]) {
                    EXPECT_EQ(Json::parse(outcome.out), listing.items(h.raw)) << where;
                } else {
                    EXPECT_NE(outcome.out.find(h.shown), std::string::npos) << where;
                }
            }
        }
    }
}

TEST(HostileText, TableWidthsCountTheShownText) {
    CommandHarness harness;
    harness.fake->on("GET", kApiUrl + "/orgs/kestrune/repos" + kQuery + "&page=1&per_page=2",
                     page({repo_item("a\x1b"), repo_item("bcd")}));
    harness.fake->on("GET", kApiUrl + "/orgs/kestrune/repos" + kQuery + "&page=2&per_page=2", "[]");
    const Outcome outcome = run_command<Repos>(
        harness, parsed_options<ShowReposOptions>({"show", "repo"}, {{"pretty", true}, {"columns", "full_name,url"}}));
    // "me/a^[" and "me/bcd" are both 6 wide: the url column starts at the same place on each line.
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.out, std::string(MAGENTA) + "full_name url" + RESET + "\nme/a^[    a^[\nme/bcd    bcd\n");
}

TEST(HostileText, RefusedPageOfAPullRequestListingIsShownVisibly) {
    CommandHarness harness;
    harness.fake->on("GET", kApiUrl + "/user", Json{{"login", "me"}}.dump());
    harness.fake->on("GET", kApiUrl + "/repos/me/x/pulls", {FakeTransport::Reply{404, "Gone\x1b]0;owned\x07", ""}});
    const Outcome outcome = run_command<PullRequests>(
        harness, parsed_options<ShowPullRequestOptions>({"show", "pr"}, {{"repo_name", "me/x"}}));
    EXPECT_EQ(outcome.failure, "");
    EXPECT_NE(outcome.err.find("reason: Gone^[]0;owned^G\n"), std::string::npos) << outcome.err;
    EXPECT_FALSE(has_raw_control(outcome.err));
}

TEST(HostileText, ShownAnswers) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"title": "a)" "\x1b[2J" R"("})", R"({"title": "a\u001b[2J"})"},
        {"{\"t\": \"x\xc2\x9b\x7f\"}\n", "{\"t\": \"x\\u009b\\u007f\"}\n"},
        {"{\n\t\"ok\": \"\\\"\x07\"\n}", "{\n\t\"ok\": \"\\\"\\u0007\"\n}"},  // whitespace outside strings stays
        {"[1, 2]", "[1, 2]"},
        {"", ""},
        {"not json \x1b[2J\x07", "not json ^[[2J^G"},
        {"{\"open\": \"\x1b", "{\"open\": \"^["},
        // Text of several lines keeps its lines and tabs; a carriage return would overwrite them.
        {"line one\n\tline two\n", "line one\n\tline two\n"},
        {"done\rfake\n", "done^Mfake\n"},
        // Inside JSON strings the disguising characters become \u escapes; JSON keeps its meaning.
        {"{\"name\": \"kestrune/\u202egnp.exe\", \"t\": \"al\u200bpha\u200d\"}",
         "{\"name\": \"kestrune/\\u202egnp.exe\", \"t\": \"al\\u200bpha\u200d\"}"},
        {"plain \u202etext\ufeff\n", "plain \\u202etext\\ufeff\n"},
        {"\ufeff{\"a\": 1}", "\\ufeff{\"a\": 1}"},  // a byte order mark is no blank: not JSON
        {"{\"a\":\r\n1}\r\n", "{\"a\":\r\n1}\r\n"},  // JSON's line ends, carriage return included
        {"{\"a\": \"x\",\r\"b\": 1}", "{\"a\": \"x\",^M\"b\": 1}"},  // a carriage return alone overwrites
        // JSON whose escapes or numbers the JSON library would refuse is JSON all the same.
        {R"({"t": "a\ud800b", "n": 1e400})", R"({"t": "a\ud800b", "n": 1e400})"},
        {"text \xe2\x80", "text \\xe2\\x80"},
    };
    for (const auto& [answer, shown] : cases) EXPECT_EQ(shown_answer(answer), shown) << answer;
}

TEST(HostileText, ShowResultOfAWriteKeepsJsonMeaning) {
    CommandHarness harness;
    harness.fake->on("PATCH", kApiUrl + "/repos/me/x/pulls/1", R"({"title": "t)" "\x1b]0;owned\x07" R"("})");
    const Outcome outcome = run_command<Pull>(
        harness,
        parsed_options<PullOptions>({"pull"}, {{"cmd", "close"}, {"user", "me"}, {"repo", "x"}, {"number", "1"}, {"show", true}}));
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.out, "{\"title\": \"t\\u001b]0;owned\\u0007\"}\n");
}

}  // namespace
