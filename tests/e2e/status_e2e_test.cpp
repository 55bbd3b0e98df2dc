// `vantle status` against the fake service: what it says of the service and the token's source,
// whether the service accepts the token, and the answer's HTTP version and rate-limit fields.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"

using namespace e2e;

namespace {

// One row of the status table. Each row gets its own fake service, which gives `user` as the
// answer to /user, and its own sandbox with the token either stored or passed in `env`. After one
// run of `vantle status`, both streams, the exit status and the number of requests are compared in
// full. `out` and `err` are templates, because the port and the folders are known only once the
// service and the sandbox exist.
struct StatusCase {
    std::string name;
    bool stored;                  // the token stored with the API type gitee
    std::vector<std::string> env;
    CannedResponse user;          // the answer to /user
    int attempts;                 // requests /user receives
    std::string out;              // "{home}", "{port}"; the round trip's milliseconds as "N"
    std::string err;
    int status;
};

// The round trip is a time: only its form is checked.
std::string without_time(const std::string& out) {
    // The pattern needs at least one digit and the unit: "round trip: 12 ms over HTTP/1.1" becomes
    // "round trip: N ms over HTTP/1.1". Text of another form is left alone, so the exact
    // comparison in the test then fails.
    static const std::regex round_trip("round trip: [0-9]+ ms");
    return std::regex_replace(out, round_trip, "round trip: N ms");
}

}  // namespace

TEST(StatusE2E, SaysWhoTheTokenBelongsToOrWhatToDo) {
    // The only token in the row that stores none but does set the environment. The loop over the
    // requests at the end expects it there in place of kToken.
    const std::string env_token = "fedcba9876543210fedcba9876543210";
    // Shared by the rows that run as gitee. The row without any token spells out its own lines,
    // since with neither a file nor an environment the type reported is gitcode.
    const std::string head = "api type: gitee\napi address: http://127.0.0.1:{port}\nweb address: http://html.invalid\n"
                             "profile: {prefix}/share/vantle/gitee-conf.yaml\n";
    const std::string from_file = "token: from {home}/.vantle/conf.yaml\n";
    // The address is printed with the token masked, while the request itself carries the real one,
    // which the loop at the end checks.
    const std::string refused =
        "Abnormal exit, error: request http://127.0.0.1:{port}/user?access_token=*** failed: status code: 401: "
        "reason: Unauthorized: store a new token with `vantle config -token -`\n";
    // A 401 is tried three times, but a 429 with Retry-After 3600 only once. In the row of long
    // values a line is cut to 199 characters and an ellipsis: the login keeps 199 letters, whereas
    // a rate-limit field is cut together with its name. "X-RateLimit-Limit: " takes 19 characters,
    // so 180 digits remain.
    const std::vector<StatusCase> cases = {
        {"an accepted token", true, {}, {200, R"({"login": "ann"})", 0, false, {}}, 1,
         head + from_file + "logged in to gitee as ann\nround trip: N ms over HTTP/1.1\n", "", 0},
        {"the token from the environment, no file", false, {"VANTLE_TOKEN=" + env_token, "VANTLE_API_TYPE=gitee"},
         {200, R"({"login": "ann"})", 0, false, {}}, 1,
         head + "token: from VANTLE_TOKEN\nlogged in to gitee as ann\nround trip: N ms over HTTP/1.1\n", "", 0},
        {"rate-limit fields as sent", true, {},
         {200, R"({"login": "a\u001b[31m"})", 0, false, {{"X-RateLimit-Limit", "60"}, {"X-RateLimit-Remaining", "59"}}},
         1,
         head + from_file +
             "logged in to gitee as a^[[31m\nround trip: N ms over HTTP/1.1\n"
             "rate limit: X-RateLimit-Limit: 60\nrate limit: X-RateLimit-Remaining: 59\n",
         "", 0},
        {"a refused token: every attempt, then the next step", true, {},
         {401, R"({"message": "401 Unauthorized"})", 0, false, {}}, 3, head + from_file, refused, 1},
        {"an answer without a login", true, {}, {200, "[]", 0, false, {}}, 1, head + from_file,
         "vantle: error: the answer of http://127.0.0.1:{port}/user?access_token=*** names no login\n", 1},
        {"a rate limit says when to try again and nothing of the token", true, {},
         {429, "{}", 0, false, {{"Retry-After", "3600"}}}, 1, head + from_file,
         "Abnormal exit, error: request http://127.0.0.1:{port}/user?access_token=*** failed: status code: 429: "
         "reason: Too Many Requests: rate limited: retry after 3600 s\n",
         1},
        {"a service that echoes the token is masked", true, {},
         {200, R"({"login": "x)" + kToken + R"("})", 0, false, {{"X-RateLimit-Limit", kToken}}}, 1,
         head + from_file + "logged in to gitee as x***\nround trip: N ms over HTTP/1.1\nrate limit: X-RateLimit-Limit: ***\n",
         "", 0},
        {"long values are cut where they would fill a screen", true, {},
         {200, R"({"login": ")" + std::string(300, 'a') + R"("})", 0, false, {{"X-RateLimit-Limit", std::string(5000, '7')}}}, 1,
         head + from_file + "logged in to gitee as " + std::string(199, 'a') + "\u2026\nround trip: N ms over HTTP/1.1\n" +
             "rate limit: X-RateLimit-Limit: " + std::string(199 - 19, '7') + "\u2026\n",
         "", 0},
        {"no token anywhere", false, {}, {200, "{}", 0, false, {}}, 0,
         "api type: gitcode\napi address: http://127.0.0.1:{port}\nweb address: http://html.invalid\n"
         "profile: {prefix}/share/vantle/gitcode-conf.yaml\ntoken: none in {home}/.vantle/conf.yaml, and no keyring answered\n",
         "Abnormal exit, error: no token: store one with `vantle config -token -`\n", 1},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The service comes first because the sandbox needs its address. A new one for each row
        // also starts the request count at zero.
        FakeService service;
        // One answer is registered, and the row with the 401 counts on it being given to all three
        // attempts.
        service.on("GET", "/user", std::vector<CannedResponse>{c.user});
        Sandbox box(service.base_url());
        if (c.stored) box.set_token(kToken, "gitee");
        const RunResult result = box.run({"status"}, RunInput{"", c.env});
        // Fills the placeholders after service and sandbox have been made. Text without a
        // placeholder, such as the empty `err` of a successful row, comes back as it was.
        const auto filled = [&](const std::string& text) {
            return replace_all(replace_all(replace_all(text, "{port}", std::to_string(service.port())), "{home}",
                                           box.home().string()),
                               "{prefix}", box.prefix().string());
        };
        EXPECT_EQ(result.status, c.status);
        // Only standard output goes through without_time, because the round trip is printed there
        // and differs from run to run.
        EXPECT_EQ(without_time(result.out), filled(c.out));
        EXPECT_EQ(result.err, filled(c.err));
        EXPECT_EQ(service.requests().size(), static_cast<size_t>(c.attempts));
        // The whole target is compared, so the query may hold nothing but the token. A stored
        // token with an empty `env` means kToken, otherwise env_token. The row with no token
        // expects no request, and the loop has nothing to check.
        for (const RecordedRequest& request : service.requests())
            EXPECT_EQ(request.target, "/user?access_token=" + (c.stored && c.env.empty() ? kToken : env_token));
    }
}

// Relies on nothing listening at this port. The settings are still expected on standard output,
// since they are known without the service; only the login and round-trip lines are absent.
TEST(StatusE2E, AnUnreachableServiceEndsWithStatusOne) {
    Sandbox box("http://127.0.0.1:9");
    box.set_token(kToken, "gitcode");
    const RunResult result = box.run({"status"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "api type: gitcode\napi address: http://127.0.0.1:9\nweb address: http://html.invalid\n"
                          "profile: " + box.prefix().string() + "/share/vantle/gitcode-conf.yaml\n"
                          "token: from " + box.home().string() + "/.vantle/conf.yaml\n");
    // rfind with position 0 tests for a prefix. The rest of the message is left open, apart from
    // the check that it does not contain the token.
    EXPECT_EQ(result.err.rfind("vantle: error: ", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find(kToken), std::string::npos) << result.err;
}
