// Hostile text from the service, end to end against the installed program: names that reorder or
// hide what a line says, bytes that are not UTF-8, values that no double holds or that UTF-16 cut
// in half, and one huge value among many. Nothing of it reaches either stream raw, and no single
// value breaks or blows up a listing.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "constants/vocabulary.h"
#include "e2e_cases.h"
#include "fake_service.h"
#include "fault_support.h"
#include "sandbox.h"

using namespace e2e;
using faults::RawService;

namespace {

// Short names for the colour codes, so that an expected table row shows where a colour starts and
// where it is reset. An R directly before a quote in this file is the raw-string prefix, not this
// constant.
const std::string G = GREEN, R = RED, M = MAGENTA, X = RESET;
const std::string kRepos = "/orgs/kestrune/repos";

// Builds the request target of page n in the order the program sends it: kQuery, then page and
// per_page, then what a single listing adds. For example, paged("/user/repos", 1,
// "&sort=full_name") ends in "&page=1&per_page=3&sort=full_name".
std::string paged(const std::string& path, int n, const std::string& tail = "") {
    return path + kQuery + "&page=" + std::to_string(n) + "&per_page=3" + tail;
}

std::string repo(const std::string& full_name, const std::string& more = "") {
    return R"({"full_name": ")" + full_name + R"(", "public": true, "html_url": "https://h/)" + full_name + "\"" + more +
           "}";
}

// Bidirectional controls and invisible characters from the service, in every text mode, in a
// failure line and in -show: each appears as "\u202e"-style text; the joiner U+200D stays.
TEST(HostileTextE2E, TextThatWouldSpoofIsShownVisibly) {
    // Three items fill a page of per_page=3, so the program has to ask for page 2, which answers
    // "[]". The cases with a single item expect one request only.
    const std::string page = "[" + repo("kestrune/\u202egnp.exe") + ", " + repo("kestrune/al\u200bpha") + ", " +
                             repo("kestrune/\u2066x\u2069\u200d\ufeff") + "]";
    const std::string issue_path = "/repos/a/issues/1";
    // The body that closing the issue must send. The title is there as null because the command
    // line gives none.
    const std::string close_body = R"({"access_token": ")" + kToken + R"(", "repo": "b", "title": null, "state": "closed"})";
    // Each case gives the profile, the scripted answers, the arguments, the expected requests,
    // then standard output, standard error and the status. In the table, a column is its widest
    // cell plus one space: "kestrune/" (9), three escapes of 6 columns and the "x" make 28, so the
    // 9 columns of the "full_name" heading are followed by 20 spaces.
    run_cases({
        {"plain lines",
         "gitee",
         {{"GET", paged(kRepos, 1), page}, {"GET", paged(kRepos, 2), "[]"}},
         {"show", "repo", "-c", "full_name"},
         gets({paged(kRepos, 1), paged(kRepos, 2)}),
         "kestrune/\\u202egnp.exe\nkestrune/al\\u200bpha\nkestrune/\\u2066x\\u2069\u200d\\ufeff\n",
         "",
         0},
        // The widest shown name is 28 columns: the escapes as written, the joiner none.
        {"table: widths count the shown text",
         "gitee",
         {{"GET", paged(kRepos, 1), page}, {"GET", paged(kRepos, 2), "[]"}},
         {"show", "repo", "-p", "-c", "state,full_name"},
         gets({paged(kRepos, 1), paged(kRepos, 2)}),
         M + "state    full_name" + std::string(20, ' ') + X + "\n" + G + "[public] " + X + "kestrune/\\u202egnp.exe\n" +
             G + "[public] " + X + "kestrune/al\\u200bpha\n" + G + "[public] " + X +
             "kestrune/\\u2066x\\u2069\u200d\\ufeff\n",
         "",
         0},
        {"JSON as before: every character outside ASCII escaped",
         "gitee",
         {{"GET", paged(kRepos, 1), "[" + repo("kestrune/\u202egnp") + "]"}},
         {"show", "repo", "-j"},
         gets({paged(kRepos, 1)}),
         "[" + repo("kestrune/\\u202egnp") + "]",
         "",
         0},
        {"failure line quoting a refused write's answer",
         "gitee",
         {{"PATCH", issue_path, "not yours: kestrune/\u202egnp.exe \u200b", 403}},
         {"issue", "-cmd", "close", "-user", "a", "-repo", "b", "-number", "1"},
         {{"PATCH", issue_path, close_body}},
         "",
         "Abnormal exit, error: patch http://127.0.0.1:{port}/repos/a/issues/1 failed: status code: 403: reason: "
         "Forbidden: text: not yours: kestrune/\\u202egnp.exe \\u200b\n",
         1},
        {"-show of JSON: \\u escapes inside its strings",
         "gitee",
         {{"PATCH", issue_path, "{\"title\": \"\u202egnp.exe\",\n\t\"body\": \"a\u2060b\u200dc\"}"}},
         {"issue", "-cmd", "close", "-user", "a", "-repo", "b", "-number", "1", "-show"},
         {{"PATCH", issue_path, close_body}},
         "{\"title\": \"\\u202egnp.exe\",\n\t\"body\": \"a\\u2060b\u200dc\"}\n",
         "",
         0},
        {"-show of text: lines and tabs kept, other controls and disguises visible",
         "gitee",
         {{"PATCH", issue_path, "closed.\n\tby: \u202eeno\r\x1b[2J\n"}},
         {"issue", "-cmd", "close", "-user", "a", "-repo", "b", "-number", "1", "-show"},
         {{"PATCH", issue_path, close_body}},
         "closed.\n\tby: \\u202eeno^M^[[2J\n\n",
         "",
         0},
    });
}

// The reason phrase goes out byte for byte, so a case can put invalid UTF-8 into the status line.
// `length` must equal the size of the body sent after it.
std::string head(int status, const std::string& reason, size_t length) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: application/json\r\n" +
           "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

// Bytes that are not UTF-8 in what a failure line quotes reach standard error as "\x9b"-style text.
TEST(HostileTextE2E, BytesThatAreNotUtf8ReachNoStream) {
    // `reason` holds the bytes the service sends in its status line, `shown` the text the failure
    // line must carry for them.
    struct ReasonCase {
        const char* name;
        std::string reason;
        std::string shown;
    };
    // The literal is split after \x9b because a hex escape would otherwise swallow the "2" that
    // follows. In the second case \xe2\x80 begins a three-byte character that a space cuts short:
    // both bytes are shown singly, and decoding must recover in time to recognise the complete
    // U+202E after it.
    const std::vector<ReasonCase> cases = {
        {"the 8-bit CSI", "Gone \x9b" "2J", "Gone \\x9b2J"},
        {"a character cut short, then a bidirectional control", "Gone \xe2\x80 \xe2\x80\xae", "Gone \\xe2\\x80 \\u202e"},
        {"Latin-1", "Nicht gefunden: \xfc", "Nicht gefunden: \\xfc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The script runs for each connection. It reads the request before answering, since
        // closing a socket with unread input can reset the connection and lose the answer. The
        // length 2 is that of the body "{}".
        RawService service([&c](RawService::Connection& connection) {
            connection.read_head();
            connection.send(head(404, c.reason, 2) + "{}");
        });
        Sandbox box(service.base_url());
        box.set_token(kToken, "gitee");
        const RunResult result = box.run({"show", "repo"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        // For this refused read the line ends with the reason phrase and does not quote the body,
        // unlike the refused write below. The token in the quoted address is masked as ***.
        EXPECT_EQ(result.err, "Abnormal exit, error: request " + service.base_url() + kRepos +
                                  "?access_token=***&page=1&per_page=3 failed: status code: 404: reason: " + c.shown +
                                  "\n");
        // The refused read is attempted three times, and every answer says "Connection: close", so
        // each attempt needs its own connection.
        EXPECT_EQ(service.connections(), 3);
    }
    // Here the hostile bytes are in the body instead of the reason phrase. Even with -show, a
    // refused write prints nothing on standard output; its answer appears in the failure line
    // alone.
    run_cases({
        {"a refused write's answer",
         "gitee",
         {{"PATCH", "/repos/a/issues/1", "{\"message\": \"no \x9b" "2J \xff\"}", 422}},
         {"issue", "-cmd", "close", "-user", "a", "-repo", "b", "-number", "1", "-show"},
         {{"PATCH", "/repos/a/issues/1",
           R"({"access_token": ")" + kToken + R"(", "repo": "b", "title": null, "state": "closed"})"}},
         "",
         "Abnormal exit, error: patch http://127.0.0.1:{port}/repos/a/issues/1 failed: status code: 422: reason: "
         "Unprocessable Entity: text: {\"message\": \"no \\x9b2J \\xff\"}\n",
         1},
    });
}

// Half a surrogate pair, as services that cut text at UTF-16 units send it, and numbers beyond a
// double: a listing fails only where it reads such a number, naming the field.
TEST(HostileTextE2E, HalfSurrogatesAndHugeNumbersBreakNoListing) {
    const std::string more = R"(, "stars": 1e400, "note": "\udc00", "id": -1E+999)";
    const std::string odd = repo("kestrune/a\\ud800b", more);
    const std::string user = R"({"login": "ann", "bio": "cut \ud83d", "karma": 1e400})";
    // The number 1e400 sits in a field the issue table reads, unlike the "stars" and "id" above,
    // so this record must fail the listing.
    const std::string issue = R"({"number": 1e400, "state": "open", "title": "t", "user": {"login": "bob"},)"
                              R"( "html_url": "https://h/i/1", "repository": null})";
    // The issue listing asks twice, with the filters "assigned" and "created"; each case appends
    // the one it expects.
    const std::string issues_tail = "&state=all&sort=created&direction=desc&filter=";
    run_cases({
        {"plain: U+FFFD for the half",
         "gitee",
         {{"GET", paged(kRepos, 1), "[" + odd + "]"}},
         {"show", "repo"},
         gets({paged(kRepos, 1)}),
         "[public]: kestrune/a\ufffdb: https://h/kestrune/a\ufffdb\n",
         "",
         0},
        {"table",
         "gitee",
         {{"GET", paged(kRepos, 1), "[" + odd + "]"}},
         {"show", "repo", "-p", "-c", "full_name"},
         gets({paged(kRepos, 1)}),
         M + "full_name    " + X + "\nkestrune/a\ufffdb\n",
         "",
         0},
        {"JSON: as received",
         "gitee",
         {{"GET", paged(kRepos, 1), "[" + odd + "]"}},
         {"show", "repo", "-j"},
         gets({paged(kRepos, 1)}),
         "[" + odd + "]",
         "",
         0},
        {"the current user's record holds them where no listing reads",
         "gitcode",
         {{"GET", "/user", user}, {"GET", "/user/repos", "[" + repo("ann/a\\ud800b", more + R"(, "human_name": "\ud800")") + "]"}},
         {"show", "proj", "-create", "-c", "full_name"},
         gets({paged("/user/repos", 1, "&sort=full_name"), "/user" + kQuery}),
         "ann/a\ufffdb\n",
         "",
         0},
        {"a number the listing reads: the field is named",
         "gitee",
         {{"GET", "/user", R"({"login": "ann"})"}, {"GET", "/user/issues", "[" + issue + "]"}},
         {"show", "issue", "-p"},
         gets({"/user" + kQuery, paged("/user/issues", 1, issues_tail + "assigned"),
               paged("/user/issues", 1, issues_tail + "created")}),
         "",
         "vantle: error: the 'number' of an item of the service's answer is neither text nor null: 1e400\n",
         1},
        {"a flag beyond a double",
         "gitee",
         {{"GET", paged(kRepos, 1), R"([{"full_name": "k/a", "public": 1e400, "html_url": "u"}])"}},
         {"show", "repo"},
         gets({paged(kRepos, 1)}),
         "",
         "vantle: error: the 'public' of a repository is not a truth value: 1e400\n",
         1},
    });
}

// One title of 10 MiB among 100 issues: the table cuts it to 200 columns instead of padding every
// line to its width.
TEST(HostileTextE2E, OneHugeTitleDoesNotBlowUpTheTable) {
    FakeService service;
    Sandbox box(service.base_url());
    auto profile = Sandbox::default_profile(service.base_url());
    // With 200 items to a page, the 100 issues leave the first page short, so no further page is
    // due.
    profile["requests"]["per_page"] = 200;
    box.write_profile("gitee-conf.yaml", profile);
    box.set_token(kToken, "gitee");
    std::string issues = "[";
    for (int n = 1; n <= 100; ++n) {
        // Issue 50 gets 10 << 20 = 10,485,760 letters; the others get "title 1", "title 2" and so
        // on, so ordinary rows stand on both sides of the huge one.
        const std::string title = n == 50 ? std::string(10 << 20, 'T') : "title " + std::to_string(n);
        if (n > 1) issues += ", ";
        issues += R"({"number": ")" + std::to_string(n) + R"(", "state": "open", "title": ")" + title +
                  R"(", "user": {"login": "bob"}, "html_url": "https://h/i/)" + std::to_string(n) + "\"}";
    }
    issues += "]";
    service.on("GET", "/user", R"({"login": "ann"})");
    // Set without a query, so that the one answer serves both the assigned and the created request
    // of the listing.
    service.on("GET", "/user/issues", issues);

    const RunResult result = box.run({"show", "issue", "-p"});
    // Only the start of the output goes into a failure message, since it could hold the whole
    // title.
    EXPECT_EQ(result.status, 0) << result.err.substr(0, 400);
    EXPECT_EQ(result.err, "");
    // A row cut to size takes roughly 250 bytes, so 100 rows need about 25,000. Padding them all
    // to the full title would take about 1000 MiB.
    EXPECT_LT(result.out.size(), 100'000u) << "bytes";
    // 199 letters and the one-column ellipsis U+2026 make up the 200 columns.
    const std::string cut = std::string(199, 'T') + "\u2026";
    EXPECT_NE(result.out.find("50     " + cut + " bob   https://h/i/50\n"), std::string::npos);
    // The short row shows the padding: "title 1" has 7 columns and 194 spaces follow, which makes
    // 201, the cut width plus the space between columns.
    EXPECT_NE(result.out.find("[open] " + X + "1      title 1" + std::string(194, ' ') + "bob   https://h/i/1\n"),
              std::string::npos)
        << result.out.substr(0, 600);
    EXPECT_LT(result.seconds, 240) << "a guard against a hang, not a speed test";
#if !defined(VANTLE_SANITIZED)
    // The answer is held as received, once: peak memory is a few times the 10 MiB title.
    EXPECT_LT(result.peak_kb / 1024, 200) << "MiB at most";
#endif
}

}  // namespace
