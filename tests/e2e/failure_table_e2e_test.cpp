// The failure table end to end: for each kind of failure, a run that fails that way, with the
// exact line it writes and its status; and, for the kinds a repository of `show pr` can meet, a
// listing over two repositories whose first fails so, showing whether the listing goes on.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "e2e_cases.h"
#include "failure.h"
#include "fake_service.h"
#include "sandbox.h"

using namespace e2e;

namespace {

using Prepare = std::function<void(FakeService&, Sandbox&)>;

// `kind` selects the row of the failure table that the case is held against; the rest describes
// one run. A retried request is listed once for each attempt.
struct FailureCase {
    FailureKind kind;
    std::string name;
    Prepare prepare;  // canned answers, changed files
    std::vector<std::string> args;
    std::vector<Request> requests;  // every request, in order
    std::string out;
    std::string err;  // "{port}" stands for the fake service's port
    int status;
};

// The query of a first page as the program sends it: paged("/user/repos") is that path, kQuery and
// "&page=1&per_page=3". The order matters, since targets are compared as text; `tail` holds what
// follows, such as "&state=all".
std::string paged(const std::string& path, const std::string& tail = "") {
    return path + kQuery + "&page=1&per_page=3" + tail;
}

// Captures by copy because the lambda runs later, in run(), when the list passed here may be gone.
// An empty list sets up no answer, for runs that should fail before any request.
Prepare answers(const std::vector<Answer>& canned) {
    return [=](FakeService& service, Sandbox&) {
        for (const auto& a : canned) service.on(a.method, a.target, a.body, a.status);
    };
}

// Changes one value of the default profile and leaves the rest valid, so the failure comes from
// the number of attempts alone. The profile needs the service's address, so it is built when the
// case runs. The file is the one for gitcode, the type run() sets the token for.
Prepare profile_retry_times(int times) {
    return [=](FakeService& service, Sandbox& box) {
        auto profile = Sandbox::default_profile(service.base_url());
        profile["requests"]["retry_times"] = times;
        box.write_profile("gitcode-conf.yaml", profile);
    };
}

// run() has already set a token when this is called; the configuration written here names an api
// type and no token.
Prepare without_token() {
    return [](FakeService&, Sandbox& box) { box.write_user_conf("api_type: gitcode\n"); };
}

// The pull request listing over ann/a and ann/b, where the pull requests of ann/a come as `first`.
const std::string kRepos = R"([{"full_name": "ann/a", "fork": false}, {"full_name": "ann/b", "fork": false}])";
// The head's null repo is what the listing shows as "Has been deleted", followed by the label. The
// date is well formed, so this pull request causes no failure of its own.
const std::string kPullOfB =
    R"([{"title": "b1", "created_at": "2024-05-01T10:00:00+08:00", "state": "open", "mergeable": true,)"
    R"( "html_url": "https://h/b1", "head": {"label": "fix", "repo": null},)"
    R"( "base": {"label": "master", "repo": {"full_name": "ann/b"}}}])";
// The line for kPullOfB: state, mergeable, title, address, then head and base, each as
// repository:label. "Has been deleted:fix" comes from the null repo and "ann/b:master" from the
// named one.
const std::string kShownB = "[open]: True: b1: https://h/b1: Has been deleted:fix: ann/b:master\n";

// Only the answer for ann/a varies. The user, the repositories and ann/b always answer well, so
// whatever goes wrong stems from `first`, and a request for ann/b shows that the listing went on.
Prepare listing_where_first_is(const std::vector<CannedResponse>& first) {
    return [=](FakeService& service, Sandbox&) {
        service.on("GET", "/user", R"({"login": "ann"})");
        service.on("GET", "/user/repos", kRepos);
        service.on("GET", "/repos/ann/a/pulls", first);
        service.on("GET", "/repos/ann/b/pulls", kPullOfB);
    };
}

CannedResponse canned(const std::string& body, int status = 200) {
    CannedResponse response;
    response.body = body;
    response.status = status;
    return response;
}

// 3600 seconds is more than the program agrees to wait, so it is expected to give up after this
// one answer instead of trying again.
CannedResponse rate_limited() {
    CannedResponse response;
    response.status = 429;
    response.headers = {{"Retry-After", "3600"}};
    return response;
}

// The connection ends without an answer, which libcurl words as "Empty reply from server". The
// expected error lines rely on that wording.
CannedResponse dropped() {
    CannedResponse response;
    response.drop = true;
    return response;
}

const std::vector<std::string> kListing = {"show", "pr"};
const std::string kPullsOfA = paged("/repos/ann/a/pulls", "&state=all");
const std::string kPullsOfB = paged("/repos/ann/b/pulls", "&state=all");
// The two requests that come before those for pull requests: who the user is, then which
// repositories to go through.
const std::vector<std::string> kListingStart = {"/user" + kQuery, paged("/user/repos")};

// `pulls` is in the order of sending, with repeats for retries: {A, A, A, B} means three attempts
// at ann/a and then ann/b.
std::vector<Request> listing_requests(const std::vector<std::string>& pulls) {
    std::vector<std::string> targets = kListingStart;
    targets.insert(targets.end(), pulls.begin(), pulls.end());
    return gets(targets);
}

// The order matters: the sandbox needs the service's address, and `prepare` comes after the token
// so that it can replace the configuration or profile just set up.
void run(const FailureCase& c) {
    SCOPED_TRACE(c.name);
    FakeService service;
    Sandbox box(service.base_url());
    box.set_token(kToken, "gitcode");
    c.prepare(service, box);

    const RunResult result = box.run(c.args);

    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, replace_all(c.err, "{port}", std::to_string(service.port())));
    using Sent = std::tuple<std::string, std::string, std::string>;
    // Both lists become tuples of method, target and body, which can be compared and printed.
    // Comparing whole lists checks order and number too, so an extra retry fails the case.
    std::vector<Sent> received, wanted;
    for (const auto& r : service.requests()) received.emplace_back(r.method, r.target, r.body);
    for (const auto& r : c.requests) wanted.emplace_back(r.method, r.target, r.body);
    EXPECT_EQ(received, wanted);
}

TEST(FailureTable, EachKindEndsTheProgramAsItsRowSays) {
    // The number of requests tells the kinds apart: a 503 is tried three times under the default
    // profile, while a rate limit, a dropped connection and an answer that is not JSON end the run
    // after one. With retry_times at 0 there is none.
    const std::vector<FailureCase> cases = {
        {FailureKind::rejected_command_line, "an option the command does not have", answers({}),
         {"show", "repo", "-x"}, {}, "",
         "usage: vantle [-h] [-v] {config,show,fork,issue,pull,status,api} ...\nvantle: error: unrecognized arguments: -x\n",
         2},
        {FailureKind::refused, "columns that match none of the titles",
         answers({{"GET", "/orgs/kestrune/repos", "[]"}}), {"show", "repo", "-c", "nothing"},
         gets({paged("/orgs/kestrune/repos")}), "",
         "Abnormal exit, error: columns \"nothing\" not exists; the columns are: state, full_name, url\n", 1},
        {FailureKind::configuration, "no stored token", without_token(), {"show", "repo"}, {}, "",
         kNoToken, 1},
        {FailureKind::refused_request, "every attempt refused", answers({{"GET", "/orgs/kestrune/repos", "{}", 503}}),
         {"show", "repo"}, gets({paged("/orgs/kestrune/repos"), paged("/orgs/kestrune/repos"), paged("/orgs/kestrune/repos")}),
         "",
         "Abnormal exit, error: request http://127.0.0.1:{port}/orgs/kestrune/repos?access_token=***&page=1&per_page=3 "
         "failed: status code: 503: reason: Service Unavailable\n",
         1},
        {FailureKind::rate_limited, "a rate limit beyond the wait bound",
         [](FakeService& service, Sandbox&) { service.on("GET", "/orgs/kestrune/repos", {rate_limited()}); },
         {"show", "repo"}, gets({paged("/orgs/kestrune/repos")}), "",
         "Abnormal exit, error: request http://127.0.0.1:{port}/orgs/kestrune/repos?access_token=***&page=1&per_page=3 "
         "failed: status code: 429: reason: Too Many Requests: rate limited: retry after 3600 s\n",
         1},
        {FailureKind::transport, "the connection dropped",
         [](FakeService& service, Sandbox&) { service.on("GET", "/orgs/kestrune/repos", {dropped()}); },
         {"show", "repo"}, gets({paged("/orgs/kestrune/repos")}), "",
         "vantle: error: GET http://127.0.0.1:{port}/orgs/kestrune/repos?access_token=***&page=1&per_page=3: "
         "Empty reply from server\n",
         1},
        {FailureKind::unreadable_answer, "an answer that is not JSON",
         answers({{"GET", "/orgs/kestrune/repos", "<html>"}}), {"show", "repo"}, gets({paged("/orgs/kestrune/repos")}),
         "",
         "vantle: error: the answer of http://127.0.0.1:{port}/orgs/kestrune/repos?access_token=***&page=1&per_page=3 "
         "is not JSON\n",
         1},
        {FailureKind::internal, "a profile that allows no attempt", profile_retry_times(0), {"show", "repo"}, {}, "",
         "vantle: error: retry_times is below 1: no request was sent\n", 1},
    };
    // Each case is held against its table row first and the program against the case afterwards,
    // so a change in the table or in the program alone makes the test fail.
    for (const auto& c : cases) {
        const FailureRow& row = failure_row(c.kind);
        EXPECT_EQ(c.status, row.status) << row.name;
        // A rejected command line writes its usage line first, so its error text does not begin
        // with the prefix that is checked for the other kinds.
        if (c.kind != FailureKind::rejected_command_line) {
            EXPECT_TRUE(c.err.starts_with(row.prefix)) << row.name;
        }
        run(c);
    }
}

TEST(FailureTable, ThePullRequestListingGoesOnOnlyWhereItsRowSays) {
    // Valid JSON in which the date alone cannot be read. The failure therefore comes after the
    // answer has been accepted, unlike the "[" of the case that is not JSON.
    const std::string bad_date =
        R"([{"title": "a1", "created_at": "yesterday", "state": "open", "mergeable": true, "html_url": "u",)"
        R"( "head": {"label": "l", "repo": null}, "base": {"label": "l", "repo": null}}])";
    // After a refusal ann/b is still asked for and shown, and the error line stands without
    // "Abnormal exit". A rate limit, a dropped connection or unreadable JSON stops before ann/b.
    // The unreadable date differs again: both repositories are requested, yet nothing is printed.
    const std::vector<FailureCase> cases = {
        {FailureKind::refused_request, "the pages of ann/a refused",
         listing_where_first_is({canned("{}", 404)}), kListing,
         listing_requests({kPullsOfA, kPullsOfA, kPullsOfA, kPullsOfB}), kShownB,
         "request http://127.0.0.1:{port}/repos/ann/a/pulls?access_token=***&page=1&per_page=3&state=all "
         "failed: status code: 404: reason: Not Found\n",
         1},
        {FailureKind::rate_limited, "ann/a rate limited", listing_where_first_is({rate_limited()}), kListing,
         listing_requests({kPullsOfA}), "",
         "Abnormal exit, error: request http://127.0.0.1:{port}/repos/ann/a/pulls?access_token=***&page=1&per_page=3"
         "&state=all failed: status code: 429: reason: Too Many Requests: rate limited: retry after 3600 s\n",
         1},
        {FailureKind::transport, "the connection for ann/a dropped", listing_where_first_is({dropped()}), kListing,
         listing_requests({kPullsOfA}), "",
         "vantle: error: GET http://127.0.0.1:{port}/repos/ann/a/pulls?access_token=***&page=1&per_page=3&state=all: "
         "Empty reply from server\n",
         1},
        {FailureKind::unreadable_answer, "the answer for ann/a not JSON", listing_where_first_is({canned("[")}),
         kListing, listing_requests({kPullsOfA}), "",
         "vantle: error: the answer of http://127.0.0.1:{port}/repos/ann/a/pulls?access_token=***&page=1&per_page=3"
         "&state=all is not JSON\n",
         1},
        {FailureKind::internal, "a pull request of ann/a whose date cannot be read",
         listing_where_first_is({canned(bad_date)}), kListing, listing_requests({kPullsOfA, kPullsOfB}), "",
         "vantle: error: created_at \"yesterday\" does not match the form %Y-%m-%dT%H:%M:%S+hh:mm\n", 1},
    };
    for (const auto& c : cases) {
        // The table's flag must agree with the output the case expects: the line of ann/b where
        // the listing goes on, nothing where it stops.
        const bool goes_on = failure_row(c.kind).pull_request_listing_goes_on;
        // Going on, the listing shows the other repository and then ends with the row's status.
        EXPECT_EQ(c.out == kShownB, goes_on) << failure_row(c.kind).name;
        EXPECT_EQ(c.status, failure_row(c.kind).status) << failure_row(c.kind).name;
        run(c);
    }
}

}  // namespace
