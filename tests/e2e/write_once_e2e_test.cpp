// Writes against the fake service: a write goes out once unless the service provably never got it,
// and an accepted write is a success whatever its answer holds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"

namespace {

using namespace e2e;

// One write of each method, the address it goes to, and the command line that looks at it.
struct Write {
    // Together with the path it names the route on the fake service, so a write sent by another
    // method or to another address would not get the prepared answer.
    std::string method;
    std::string path;
    std::vector<std::string> args;
    // It has to match the end of the program's message word for word, up to the line end.
    std::string look;
};

// Creating and closing an issue go to addresses with the owner alone, while merging and commenting
// name the repository as well. The order matters: AWriteThatCannotConnectSaysSo takes the merge by
// its index, 2.
const std::vector<Write> kWrites = {
    {"POST", "/repos/a/issues", {"issue", "-cmd", "create", "-user", "a", "-repo", "b", "-title", "t"},
     "vantle show issue -filter created"},
    {"PATCH", "/repos/a/issues/I7", {"issue", "-cmd", "close", "-user", "a", "-repo", "b", "-number", "I7"},
     "vantle issue -cmd get -user a -repo b -number I7"},
    {"PUT", "/repos/a/b/pulls/7/merge", {"pull", "-cmd", "merge", "-user", "a", "-repo", "b", "-number", "7"},
     "vantle pull -cmd get -user a -repo b -number 7"},
    {"POST", "/repos/a/b/issues/I7/comments",
     {"issue", "-cmd", "comment", "-user", "a", "-repo", "b", "-number", "I7", "-body", "x"},
     "vantle api repos/a/b/issues/I7/comments"},
};

// The body is the same for every code, also for 201, and its text turns up in the message expected
// for the 429 with a long wait.
CannedResponse status(int code, std::map<std::string, std::string> headers = {}) {
    CannedResponse answer;
    answer.status = code;
    answer.body = R"({"message":"no"})";
    answer.headers = std::move(headers);
    return answer;
}

TEST(WriteOnce, SentAgainOnlyWhenTheServiceNeverGotIt) {
    struct Outcome {
        std::string name;
        std::vector<CannedResponse> answers;  // in turn; the last repeats
        int unread_drops;                     // connections the service closes before reading
        int sends;                            // connections the program makes
        int status;
        std::string err_part;  // found in standard error ("" with status 0: nothing written)
        bool uncertain;        // the message says the write may or may not have been made
    };
    CannedResponse dropped;
    dropped.drop = true;
    // The answer would be 201, but it comes after 2500 ms, later than the time-out set in the
    // profile below allows. The program cannot know that the write was accepted.
    CannedResponse late = status(201);
    late.delay_ms = 2500;
    CannedResponse created = status(201);
    // A 5xx, a 409, a lost connection or a time-out leaves open whether the write was made, so it
    // is sent once and reported as uncertain. A 404 or a 429 is a clear refusal and carries no
    // such warning. Only the 429 with a wait of one second is sent again; one that asks for 3600 s
    // ends the run at once. A connection dropped before reading is uncertain too, as the program
    // cannot tell it from one dropped after reading.
    const std::vector<Outcome> outcomes = {
        {"500", {status(500)}, 0, 1, 1, "status code: 500: reason: Internal Server Error", true},
        {"502", {status(502)}, 0, 1, 1, "status code: 502: reason: Bad Gateway", true},
        {"503", {status(503)}, 0, 1, 1, "status code: 503: reason: Service Unavailable", true},
        {"504", {status(504)}, 0, 1, 1, "status code: 504: reason: Gateway Timeout", true},
        {"409", {status(409)}, 0, 1, 1, "status code: 409: reason: Conflict", true},
        {"404: refused, not sent again", {status(404)}, 0, 1, 1, "status code: 404: reason: Not Found", false},
        {"429 asking for one second: waited out, sent again", {status(429, {{"Retry-After", "1"}}), created}, 0, 2,
         0, "", false},
        {"429 asking for an hour", {status(429, {{"Retry-After", "3600"}})}, 0, 1, 1,
         "status code: 429: reason: Too Many Requests: text: {\"message\":\"no\"}: rate limited: retry after 3600 s",
         false},
        {"429 without Retry-After", {status(429)}, 0, 1, 1, ": rate limited", false},
        {"dropped after the request was read", {dropped}, 0, 1, 1, "", true},
        {"dropped before the request was read", {created}, 1, 1, 1, "", true},
        {"no answer within the time-out", {late}, 0, 1, 1, "", true},
    };
    for (const Write& write : kWrites) {
        for (const Outcome& outcome : outcomes) {
            SCOPED_TRACE(write.method + ": " + outcome.name);
            // Each pair of write and outcome gets its own service and sandbox, so the counts of
            // connections and requests start at zero.
            FakeService service;
            service.on(write.method, write.path, outcome.answers);
            service.drop_unread(outcome.unread_drops);
            Sandbox box(service.base_url());
            auto profile = Sandbox::default_profile(service.base_url());
            // Only this value of the default profile is changed. It is kept short so that the late
            // answer really arrives too late and the test does not take long.
            profile["requests"]["timeout"] = 1;
            box.write_profile("gitee-conf.yaml", profile);
            box.set_token(kToken, "gitee");

            const RunResult result = box.run(write.args);

            EXPECT_EQ(service.connections(), outcome.sends);
            // A connection dropped unread is counted as a connection but yields no request: with
            // one send and one drop, 0 requests are expected. No row has more drops than sends,
            // which keeps the difference from going negative before the cast.
            EXPECT_EQ(service.requests().size(), static_cast<size_t>(outcome.sends - outcome.unread_drops));
            EXPECT_EQ(result.status, outcome.status);
            EXPECT_EQ(result.out, "");
            if (outcome.status == 0) {
                // A wait the service asked for is said, terminal or not.
                const bool waited = outcome.answers.front().status == 429;
                EXPECT_EQ(result.err, waited ? "vantle: rate limited: waiting 1 s before trying again\n" : "");
                // What follows concerns failures only; a successful run has no error text to
                // examine.
                continue;
            }
            EXPECT_NE(result.err.find(outcome.err_part), std::string::npos) << result.err;
            const std::string uncertain = ": the write may or may not have been made; look with: " + write.look + "\n";
            // Comparing with the flag checks both directions: the warning must be there when the
            // result is unknown, and must be absent after a clear refusal.
            EXPECT_EQ(result.err.ends_with(uncertain), outcome.uncertain) << result.err;
            // The message may quote the request's address, but never the token itself.
            EXPECT_EQ(result.err.find(kToken), std::string::npos);
        }
    }
}

// A service that provably never got the request: nothing listens at the address. Every attempt is
// made, and the message names the failure, not a write that may have been made.
TEST(WriteOnce, AWriteThatCannotConnectSaysSo) {
    Sandbox box("http://127.0.0.1:9");
    box.set_token(kToken, "gitee");
    // Index 2 is the PUT that merges, which is why the message below begins with that method and
    // path.
    const RunResult result = box.run(kWrites[2].args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.find("may or may not"), std::string::npos) << result.err;
    // The colon comes straight after the path, so no query is shown there.
    EXPECT_TRUE(result.err.starts_with("vantle: error: PUT http://127.0.0.1:9/repos/a/b/pulls/7/merge: ")) << result.err;
}

TEST(WriteOnce, AnAcceptedWriteSucceedsWhateverItsBody) {
    struct Body {
        std::string name;
        std::string body;
        std::string content_type;
        std::string shown;  // with -show
    };
    // With -show the body is printed with its unprintable bytes made visible: the byte 0xff
    // becomes the four characters `\xff` and an escape becomes `^[`. A line end is added, so an
    // empty body gives one empty line. None of these bodies may turn the accepted write into a
    // failure, whatever the Content-Type says.
    const std::vector<Body> bodies = {
        {"not UTF-8", "{\"title\":\"\xff\xfe\"}", "application/json", "{\"title\":\"\\xff\\xfe\"}\n"},
        {"empty", "", "application/json", "\n"},
        {"not JSON", "created\x1b[2J", "text/plain", "created^[[2J\n"},
        {"JSON", R"({"number":"I8"})", "application/json", "{\"number\":\"I8\"}\n"},
    };
    for (const Write& write : kWrites) {
        for (const Body& body : bodies) {
            // Without -show the same body must leave standard output empty, so each body is tried
            // both ways.
            for (const bool show : {false, true}) {
                SCOPED_TRACE(write.method + ": " + body.name + (show ? " with -show" : ""));
                FakeService service;
                CannedResponse answer;
                answer.status = 201;
                answer.body = body.body;
                answer.headers = {{"Content-Type", body.content_type}};
                service.on(write.method, write.path, {answer});
                Sandbox box(service.base_url());
                box.set_token(kToken, "gitee");
                std::vector<std::string> args = write.args;
                if (show) args.push_back("-show");

                const RunResult result = box.run(args);

                EXPECT_EQ(result.status, 0) << result.err;
                EXPECT_EQ(result.err, "");
                EXPECT_EQ(result.out, show ? body.shown : "");
                // An answer that cannot be parsed must not cause a second attempt, which would
                // make the write twice.
                EXPECT_EQ(service.requests().size(), 1U);
            }
        }
    }
}

}  // namespace
