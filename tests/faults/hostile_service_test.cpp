// A hostile service, end to end: one that drops a connection after reading a write, redirects
// writes and reads elsewhere, drips its answers, sends answers or header lines too large to hold
// (the modes the standalone test service serves too), or limits the request rate. Each table counts the requests every listener saw, and checks the
// exit status and both streams.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fault_support.h"
#include "hostile_modes.h"
#include "sandbox.h"
#include "text/base64.h"

namespace fs = std::filesystem;
using faults::RawService;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kToken = e2e::kToken;
// This read asks for /orgs/kestrune/repos with page and per_page=3, as the expected messages below
// spell out, so a page of three items counts as full and leads to a request for the next one.
const std::vector<std::string> kShowRepo = {"show", "repo"};
// This write is a POST to /repos/ann/issues, and kMerge below is a PUT to
// /repos/a/b/pulls/3/merge. The redirect table spells out both addresses, so changing an argument
// here breaks the texts expected there.
const std::vector<std::string> kCreateIssue = {"issue", "-cmd", "create", "-user", "ann", "-repo", "lattice",
                                               "-title", "t"};
const std::vector<std::string> kMerge = {"pull", "-cmd", "merge", "-user", "a", "-repo", "b", "-number", "3"};

// An answer of the hostile service: the bytes sent, or one of the words below.
const std::string kDrop = "drop";  // read the request, close the connection without an answer

using hostile::answer;

// What a listener answers to the n-th request it reads (counting from 0).
using Reply = std::function<std::string(const std::string& request, size_t n)>;

// `answers` in turn, the last repeating.
Reply in_turn(std::vector<std::string> answers) {
    // The index is clamped to the last answer: with two answers, request 0 gets the first, and
    // requests 1, 2 and later get the second. The list must not be empty, because size() - 1 would
    // then wrap around and the clamp would no longer hold the index in range.
    return [answers = std::move(answers)](const std::string&, size_t n) { return answers[std::min(n, answers.size() - 1)]; };
}

// A listener that answers every request it reads, on any connection, and keeps a connection open
// while the client does (unless the answer closes it).
struct Listener {
    // The handler gets its own copy of the shared pointer, so it and requests() work on one
    // counter. It serves one connection at a time through the loop, and the numbering of requests
    // runs on across connections.
    explicit Listener(Reply reply)
        : count(std::make_shared<std::atomic<int>>(0)),
          service([count = count, reply = std::move(reply)](RawService::Connection& c) {
              while (true) {
                  const std::string request = hostile::read_request(c.fd);
                  if (request.empty()) return;
                  // The count goes up before anything is sent, so a request that is read and then
                  // dropped still counts. The atomic increment gives each request its own n, even
                  // when connections overlap.
                  const std::string answer = reply(request, static_cast<size_t>((*count)++));
                  if (answer == kDrop) return;
                  c.send(answer);
                  // The text is looked for in the whole answer, body included, so a body holding
                  // these words would end the connection too.
                  if (answer.find("Connection: close") != std::string::npos) return;
              }
          }) {}

    int requests() const { return *count; }
    std::string base_url() const { return service.base_url(); }

    // Must stay declared before service: members are initialised in this order, and the handler
    // built for service copies this pointer.
    std::shared_ptr<std::atomic<int>> count;
    RawService service;
};

// The seconds here are wall-clock time around the run alone; laying out the sandbox is not part of
// them.
struct TimedRun {
    RunResult result;
    double seconds = 0;
};

// Runs `args` against `api_url` with a stored token; `edit` changes the profile first.
TimedRun run_against(const std::string& api_url, const std::vector<std::string>& args,
                const std::function<void(nlohmann::ordered_json&)>& edit = {}) {
    Sandbox box(api_url);
    // The default profile is built for the same address, changed by edit if one is given, and
    // written before the run starts. An edit therefore sees a complete profile and needs to touch
    // only the settings its test is about.
    auto profile = Sandbox::default_profile(api_url);
    if (edit) edit(profile);
    box.write_profile("gitee-conf.yaml", profile);
    box.set_token(kToken, "gitee");
    // The clock starts after the profile and the token are in place, so the lower bound on waiting
    // and the upper bounds against hangs measure the program and not the set-up.
    const Clock::time_point start = Clock::now();
    TimedRun run{box.run(args), 0};
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

// Builds a JSON list of repositories named r0, r1 and so on. A count of 0 gives "[]", the same
// empty page that ends a listing.
std::string repos_page(int count) {
    std::string page = "[";
    for (int i = 0; i < count; ++i)
        page += std::string(i > 0 ? ", " : "") + R"({"full_name": "kestrune/r)" + std::to_string(i) +
                R"(", "public": true, "html_url": "u"})";
    return page + "]";
}

// ---------------------------------------------------------------- one write per attempt

TEST(HostileService, AWriteGoesOutOnceOnAConnectionOfItsOwn) {
    // Requests and connections are checked separately: two requests on one connection mean it was
    // reused, two on two mean each attempt opened its own.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> answers;
        int requests;
        int connections;
        int status;
        const char* in_err;  // nullptr: nothing on standard error
    };
    const std::string failed = answer(500, "Internal Server Error", R"({"message": "try again"})");
    // Stands second in the tables of refused writes. A program that sent the POST again would get
    // this 201 and succeed, so a wrong repeat shows in the exit status as well as in the request
    // count.
    const std::string created = answer(201, "Created", R"({"number": "I1"})");
    const std::string limited = answer(429, "Too Many Requests", "{}", {"Retry-After: 1"});
    // In the last row the first page holds three items, which is full, so a second request follows
    // and the empty list ends the listing: two requests on one connection. The 429 row also makes
    // two requests, but needs two connections although the listener would keep the first one open.
    const std::vector<Case> cases = {
        {"500: the run ends, no second POST", kCreateIssue, {failed, created}, 1, 1, 1,
         "the write may or may not have been made"},
        {"read and dropped: the run ends, no second POST", kCreateIssue, {kDrop, created}, 1, 1, 1,
         "POST http://127.0.0.1:"},
        {"a merge read and dropped is not merged again", kMerge, {kDrop, answer(200, "OK", "{}")}, 1, 1, 1,
         "PUT http://127.0.0.1:"},
        {"429 asking for a second, then 201, on a service that keeps connections: two connections", kCreateIssue,
         {limited, created}, 2, 2, 0, nullptr},
        {"reads keep their connection", kShowRepo, {answer(200, "OK", repos_page(3)), answer(200, "OK", "[]")}, 2, 1,
         0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Listener service(in_turn(c.answers));
        const TimedRun run = run_against(service.base_url(), c.args);
        EXPECT_EQ(run.result.status, c.status) << run.result.err;
        EXPECT_EQ(service.requests(), c.requests);
        EXPECT_EQ(service.service.connections(), c.connections);
        if (c.in_err == nullptr) {
            // The only successful run that may print something is the one whose first answer is a
            // 429; it announces its wait. The reads must leave standard error empty.
            EXPECT_EQ(run.result.err, c.answers.front().find(" 429 ") != std::string::npos
                                          ? "vantle: rate limited: waiting 1 s before trying again\n"
                                          : "");
        } else {
            faults::expect_clean_failure(run.result, {kToken, base64_encode(kToken)});
            EXPECT_NE(run.result.err.find(c.in_err), std::string::npos) << run.result.err;
        }
    }
}

// ---------------------------------------------------------------- redirects

TEST(HostileService, RedirectsNeverTakeAWriteOrTheTokenElsewhere) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;         // of the redirect
        bool same_origin;   // the redirect points at the service itself, else at the other listener
        int requests;       // at the service
        const char* err;    // "{here}" and "{there}" stand for the two base addresses
    };
    // The redirect target carries the real token in its query, so the expected messages, which
    // show *** in its place, also check that the token is masked in an address the service
    // supplied.
    const std::string token_query = "?access_token=" + kToken;
    const std::vector<Case> cases = {
        {"307 to a write: an unsuccessful status, not attempted again, never followed", kCreateIssue, 307, false, 1,
         "Abnormal exit, error: post {here}/repos/ann/issues failed: status code: 307: reason: Moved: location: "
         "{there}/stolen?access_token=***: text: {}\n"},
        {"303 to a write is not turned into a GET", kMerge, 303, false, 1,
         "Abnormal exit, error: put {here}/repos/a/b/pulls/3/merge failed: status code: 303: reason: Moved: location: "
         "{there}/stolen?access_token=***: text: {}\n"},
        {"308 within the service is not followed by a write either", kCreateIssue, 308, true, 1,
         "Abnormal exit, error: post {here}/repos/ann/issues failed: status code: 308: reason: Moved: location: "
         "{here}/stolen?access_token=***: text: {}\n"},
        {"a read sent to another port", kShowRepo, 302, false, 1,
         "vantle: error: GET {here}/orgs/kestrune/repos?access_token=***&page=1&per_page=3: refused to follow a "
         "redirect to another site: {there}/stolen?access_token=***\n"},
        {"a read within the service is followed", kShowRepo, 301, true, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers with a valid empty page, so a redirect wrongly followed to this listener would
        // go through without an error and be caught by its request count.
        Listener there(in_turn({answer(200, "OK", "[]")}));
        // The service answers "/stolen" with an empty page and everything else with the redirect,
        // whose target names the service itself once it listens.
        auto self = std::make_shared<std::string>();
        // c and there are captured by reference, which holds because both outlive this listener.
        // The address behind self is filled in after construction and before the program starts,
        // so no request can meet it empty.
        Listener here([&c, &there, self, token_query](const std::string& request, size_t) {
            // This test comes before the redirect; otherwise the read that is allowed to follow
            // would be sent to /stolen again and again. With it, the 301 row makes exactly two
            // requests: the listing and the page it was sent to.
            if (request.find(" /stolen") != std::string::npos) return answer(200, "OK", "[]");
            const std::string base = c.same_origin ? *self : there.base_url();
            return answer(c.status, "Moved", "{}", {"Location: " + base + "/stolen" + token_query});
        });
        *self = here.base_url();
        // A second secret, sent as a header and not in the query, is added to the profile. The
        // other listener must see no request at all, so neither secret can reach it.
        const TimedRun run = run_against(here.base_url(), c.args, [](auto& profile) {
            profile["headers"]["PRIVATE-TOKEN"] = "header-secret";
        });
        EXPECT_EQ(there.requests(), 0) << "nothing reaches another listener";
        EXPECT_EQ(here.requests(), c.requests);
        // The ports are known only once both listeners run, so the placeholders are replaced here.
        // The result is compared with the whole of standard error, so an extra line fails the test
        // too.
        const std::string expected =
            e2e::replace_all(e2e::replace_all(c.err, "{here}", here.base_url()), "{there}", there.base_url());
        EXPECT_EQ(run.result.err, expected);
        // An empty expected message marks the one row that succeeds; its listing has no items and
        // prints just a newline.
        EXPECT_EQ(run.result.status, expected.empty() ? 0 : 1);
        EXPECT_EQ(run.result.out, expected.empty() ? "\n" : "");
    }
}

// Six requests are the first one plus the five redirects allowed; the sixth answer is again a
// redirect and ends the run. The Location holds only a path, so the final message also checks that
// it is resolved against the service's own address.
TEST(HostileService, AReadFollowsAtMostFiveRedirectsAndUpgradesOnlyToHttps) {
    // A redirect circle within the service: six requests, then one clear line.
    Listener circle(in_turn({answer(302, "Found", "", {"Location: /orgs/kestrune/repos"})}));
    const TimedRun run = run_against(circle.base_url(), kShowRepo);
    faults::expect_clean_failure(run.result, {kToken});
    EXPECT_EQ(circle.requests(), 6);
    EXPECT_NE(run.result.err.find(": more than 5 redirects, the last to " + circle.base_url() + "/orgs/kestrune/repos\n"),
              std::string::npos)
        << run.result.err;

    // From http to https on the same host is followed (and then refused for the certificate).
    faults::TlsService tls("127.0.0.1", faults::TlsService::Signer::self);
    const std::string secure = tls.base_url();
    Listener upgrade(in_turn({answer(301, "Moved", "", {"Location: " + secure + "/orgs/kestrune/repos"})}));
    const TimedRun upgraded = run_against(upgrade.base_url(), kShowRepo);
    faults::expect_clean_failure(upgraded.result, {kToken});
    // One connection at the TLS listener shows that the redirect was followed; the message about
    // the certificate then shows that the run ended there and did not go on without a valid one.
    EXPECT_EQ(tls.connections(), 1);
    EXPECT_NE(upgraded.result.err.find("certificate"), std::string::npos) << upgraded.result.err;
}

// ---------------------------------------------------------------- slow and large answers

TEST(HostileService, NoAnswerCanHangTheProgramOrFillTheMemory) {
    struct Case {
        const char* mode;  // of the hostile service
        std::vector<std::string> args;
        std::string err_end;
    };
    const std::string slow = ": slower than 1 KiB/s for 3 s\n";
    const std::string large = ": the answer is larger than 2 MiB, the bound set by requests/max_answer_mib\n";
    // Drops the newline that ends the given text, adds the doubt about the write and the command
    // to check it with, and ends the line again. The slow text thus becomes ": slower than 1 KiB/s
    // for 3 s: the write may or may not have been made; look with: ..." on a single line. The text
    // passed in must end with a newline.
    const auto uncertain = [](const std::string& end, const std::string& look) {
        return end.substr(0, end.size() - 1) + ": the write may or may not have been made; look with: " + look + "\n";
    };
    // The modes served to both a read and a write show the difference: the same fault ends both
    // runs, but only the write's message adds the doubt and a command to look with.
    const std::vector<Case> cases = {
        {"drip-body", kShowRepo, slow},
        {"drip-body", kCreateIssue, uncertain(slow, "vantle show issue -filter created")},
        {"drip-head", kShowRepo, slow},
        {"huge-length", kShowRepo, large},
        {"huge-length", kMerge, uncertain(large, "vantle pull -cmd get -user a -repo b -number 3")},
        {"endless-chunked", kShowRepo, large},
        {"huge-header-line", kShowRepo, ": the service's header is too large\n"},
        {"rate-limit-hour", kShowRepo, "status code: 429: reason: Too Many Requests: rate limited: retry after 3600 s\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.args[0]);
        RawService service([mode = std::string(c.mode)](RawService::Connection& connection) {
            hostile::serve(mode, connection.fd);
        });
        // These two values appear in the expected messages as "for 3 s" and "larger than 2 MiB",
        // so they must change together with slow and large above.
        const TimedRun run = run_against(service.base_url(), c.args, [](auto& profile) {
            profile["requests"]["timeout"] = 3;
            profile["requests"]["max_answer_mib"] = 2;
        });
        faults::expect_clean_failure(run.result, {kToken, base64_encode(kToken)});
        // Only the end of the message is compared, since its start varies with the command and the
        // port.
        EXPECT_TRUE(run.result.err.ends_with(c.err_end)) << run.result.err;
        // A single connection shows that neither a read nor a write is attempted again after such
        // an answer.
        EXPECT_EQ(service.connections(), 1);
        EXPECT_LT(run.seconds, 120) << "a guard against hangs only";
        EXPECT_LT(run.result.peak_kb / 1024, 200) << "MiB at most";
    }
}

// Every page full, whatever its number: alternating between two bodies, or new each time (items
// numbered by the page, padded to about 600 KB a page).
TEST(HostileService, PagesWithoutEndStopAtARepeatOrAtTheBoundOfTheListingsAnswers) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool fresh;
        std::string err_end;
        int most_requests;
    };
    // With two bodies in turn, page 3 is the first that can repeat an earlier one, as it has the
    // same remainder by 2 as page 1. That is why the message names pages 3 and 1 and three
    // requests are the most allowed.
    const std::string repeat = "&page=3&per_page=3 repeats page 1: the service ignores the page number\n";
    const std::string bound = ": the listing's answers passed 4 MiB, 4 times the bound set by requests/max_answer_mib\n";
    const std::vector<std::string> paginate = {"api", "orgs/kestrune/repos", "-paginate"};
    const std::vector<std::string> json = {"show", "repo", "-j"};
    const std::vector<Case> cases = {
        {"two bodies in turn, api -paginate", paginate, false, repeat, 3},
        {"two bodies in turn, show repo -j", json, false, repeat, 3},
        {"new pages, api -paginate", paginate, true, bound, 8},
        {"new pages, show repo -j", json, true, bound, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Listener service([fresh = c.fresh](const std::string& request, size_t) {
            // The leading & keeps per_page from matching, and 6 is the length of "&page=". stoi
            // stops at the first character that is no digit, so the rest of the request does no
            // harm. A request without the parameter counts as page 1.
            const size_t at = request.find("&page=");
            const int page = at == std::string::npos ? 1 : std::stoi(request.substr(at + 6));
            // Fresh pages start at 3, 6, 9 and so on, so no item comes twice. Otherwise odd pages
            // start at 3 and even ones at 0, which gives just two bodies.
            const int first = fresh ? 3 * page : 3 * (page % 2);
            std::string body = "[";
            for (int n = first; n < first + 3; ++n)
                body += std::string(n > first ? ", " : "") + R"({"full_name": "kestrune/r)" + std::to_string(n) +
                        R"(", "public": true, "html_url": "u", "pad": ")" + std::string(fresh ? 200000 : 10, 'x') + "\"}";
            return answer(200, "OK", body + "]");
        });
        const TimedRun run = run_against(service.base_url(), c.args, [](auto& profile) {
            // One page of about 600 KB stays under this bound of 1 MiB, so only the bound on the
            // whole listing, four times as large, can stop the run. Six pages are about 3.6 MB and
            // still fit; the seventh passes 4,194,304 bytes, within the eight requests allowed.
            profile["requests"]["max_answer_mib"] = 1;
        });
        faults::expect_clean_failure(run.result, {kToken, base64_encode(kToken)});
        EXPECT_TRUE(run.result.err.ends_with(c.err_end)) << run.result.err;
        EXPECT_LE(service.requests(), c.most_requests);
        EXPECT_LT(run.seconds, 60) << "a guard against hangs only";
        EXPECT_LT(run.result.peak_kb / 1024, 100) << "MiB at most";
    }
}

// ---------------------------------------------------------------- rate limits

TEST(HostileService, RateLimitsAreWaitedOutOrReportedWithTheirRetryTime) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> fields;  // of the refusal
        int status = 429;
        int requests;
        const char* err_end;  // nullptr: the run succeeds after its wait
    };
    // What decides is the status together with the fields: a 403 counts as a rate limit only in
    // the row with X-RateLimit-Remaining: 0, and the other 403 is attempted three times despite
    // its Retry-After. A wait of one second is sat out, while 120 s and more end the run after a
    // single request.
    const std::vector<Case> cases = {
        {"429 asking for an hour: one request, the time to retry", kShowRepo, {"Retry-After: 3600"}, 429, 1,
         "status code: 429: reason: Limited: rate limited: retry after 3600 s\n"},
        {"403 with no requests left, asking for two minutes", kShowRepo,
         {"X-RateLimit-Remaining: 0", "Retry-After: 120"}, 403, 1,
         "status code: 403: reason: Limited: rate limited: retry after 120 s\n"},
        {"a write asked to wait two hours", kCreateIssue, {"Retry-After: 7200"}, 429, 1,
         "text: {}: rate limited: retry after 7200 s\n"},
        {"a 403 that is no rate limit is attempted again at once", kShowRepo, {"Retry-After: 3600"}, 403, 3,
         "status code: 403: reason: Limited\n"},
        {"429 without Retry-After: attempted again at once", kShowRepo, {}, 429, 3,
         "status code: 429: reason: Limited: rate limited\n"},
        {"429 asking for one second: waited out, then read", kShowRepo, {"Retry-After: 1"}, 429, 2, nullptr},
        {"a write asked to wait one second: waited out, then sent", kCreateIssue, {"Retry-After: 1"}, 429, 2,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> answers = {answer(c.status, "Limited", "{}", c.fields, true)};
        // Only the rows that succeed get a second answer. In the others the refusal is the last
        // answer and repeats, so each further attempt is refused again and the request count shows
        // how many were made.
        if (c.err_end == nullptr) answers.push_back(answer(200, "OK", "[]", {}, true));
        Listener service(in_turn(answers));
        const TimedRun run = run_against(service.base_url(), c.args);
        EXPECT_EQ(service.requests(), c.requests);
        if (c.err_end == nullptr) {
            EXPECT_EQ(run.result.status, 0) << run.result.err;
            EXPECT_EQ(run.result.err, "vantle: rate limited: waiting 1 s before trying again\n");
            // The announced wait is one second; the floor of 0.9 leaves a little room for timing
            // while still failing a run that tried again at once.
            EXPECT_GE(run.seconds, 0.9) << "the second attempt waited";
        } else {
            faults::expect_clean_failure(run.result, {kToken, base64_encode(kToken)});
            EXPECT_TRUE(run.result.err.ends_with(c.err_end)) << run.result.err;
        }
    }
}

}  // namespace
