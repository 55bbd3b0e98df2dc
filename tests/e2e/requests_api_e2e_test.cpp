// The request layer over the real libcurl transport, against the fake service on 127.0.0.1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "fake_service.h"
#include "exception.h"
#include "api/requests_api.h"
#include "api/token.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

const Json kJsonContentType = {{"Content-Type", "application/json;charset=UTF-8"}};

// A plain answer; tests that need a delay, a dropped connection or headers set them on the result.
CannedResponse answer(int status, std::string body = "") {
    CannedResponse canned;
    canned.status = status;
    canned.body = std::move(body);
    return canned;
}

// Each answer's body names its own status, and the last is then replaced by `last_body`, so a
// returned body tells which answer it came from. The list must not be empty, since `back()` needs
// an element.
std::vector<CannedResponse> answers(const std::vector<int>& statuses, const std::string& last_body) {
    std::vector<CannedResponse> out;
    for (const int status : statuses) out.push_back(answer(status, R"({"status": )" + std::to_string(status) + "}"));
    out.back().body = last_body;
    return out;
}

// `retry_times` 3 means three attempts in all, the first one included, as the expected request
// counts show. The time-out is in seconds and may be a fraction.
RequestsApi make_api(const Json& headers = kJsonContentType, double timeout = 5) {
    const Json profile = {{"headers", headers}, {"requests", {{"retry_times", 3}, {"per_page", 3}, {"timeout", timeout}}}};
    return RequestsApi(ReadConfYaml("/nonexistent/profile.yaml", profile), make_curl_transport());
}

// The message of the exception `call` throws (the bare message for the layer's own failure);
// fails the test when there is none or it is of another type.
template <typename Error>
std::string failure_of(const std::function<void()>& call) {
    // The handler for the expected type comes first; the one for std::exception then reports any
    // other standard exception as a test failure instead of letting it end the test.
    try {
        call();
    } catch (const Error& error) {
        // Decided at compile time, so `message` is not asked of the other exception types, which
        // need not have such a member.
        if constexpr (std::is_same_v<Error, BaseCustomException>) return error.message;
        else return error.what();
    } catch (const std::exception& other) {
        ADD_FAILURE() << "unexpected exception: " << other.what();
        return "";
    }
    // Noted with ADD_FAILURE because the ASSERT macros return without a value and cannot stand in
    // a function that returns a string. The test goes on with the empty text.
    ADD_FAILURE() << "no exception";
    return "";
}

std::string custom_failure(const std::function<void()>& call) { return failure_of<BaseCustomException>(call); }

// Header names do not depend on case and their order does not matter here, so both are evened out;
// values stay as sent. Duplicates are kept, so a header sent twice still makes a comparison fail.
Fields lower_sorted(Fields fields) {
    for (auto& field : fields)
        std::transform(field.first.begin(), field.first.end(), field.first.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::sort(fields.begin(), fields.end());
    return fields;
}

// GoogleTest builds a new fixture for each test, so scripted answers and noted requests do not
// pass between tests. Within a test the loops share one service and clear its requests where they
// count them.
class RequestsApiTest : public testing::Test {
protected:
    std::string url(const std::string& target) const { return service.base_url() + target; }
    size_t request_count() const { return service.requests().size(); }

    FakeService service;
};

// ---------------------------------------------------------------- requests side by side

// A page loop asks for the next page and then reads the page it has: the request must be on its
// way while it does, not wait for the next call that waits for an answer.
TEST_F(RequestsApiTest, AStartedGetOnAKeptConnectionIsSentBeforeItsAnswerIsAwaited) {
    service.on("GET", "/orgs/kestrune/repos", {answer(200, "[]"), answer(200, "[]")});
    RequestsApi api = make_api();
    api.start_get(url("/orgs/kestrune/repos?page=1"));
    // Waits for the first answer, which leaves an open connection for the second request to use.
    ASSERT_FALSE(api.next_get().failure);
    api.start_get(url("/orgs/kestrune/repos?page=2"));
    // A generous bound, for a busy machine: without the request sent at once, it never arrives.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The loop only looks at the service and does not call the API object, so the second request
    // can arrive here only if start_get had already set it on its way.
    while (request_count() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(request_count(), 2u);
    // Takes the answer still pending, and shows that the request sent early also ends well.
    EXPECT_FALSE(api.next_get().failure);
}

// ---------------------------------------------------------------- attempts and success

struct ReadCase {
    const char* name;
    // The last status answers further requests too: {404} alone serves all three attempts.
    std::vector<int> statuses;
    size_t expected_requests;
    const char* expected_failure;  // nullptr: the last body is returned
};

// Success is 200 or 206 in these cases; 207 is tried again like an error although it is in the 200
// range, and so is 304. After the third attempt the last status alone is reported: 500, 503, 404
// gives the message for 404.
TEST_F(RequestsApiTest, ReadAttemptsUntilSuccessOrTheLastAttempt) {
    const std::vector<ReadCase> cases = {
        {"503, 502 then 200", {503, 502, 200}, 3, nullptr},
        {"206 is a success", {206}, 1, nullptr},
        {"three 404s", {404}, 3, "status code: 404: reason: Not Found"},
        {"207 is no success", {207}, 3, "status code: 207: reason: Multi-Status"},
        {"304 is no success", {304, 304, 304}, 3, "status code: 304: reason: Not Modified"},
        {"the last status counts", {500, 503, 404}, 3, "status code: 404: reason: Not Found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.clear_requests();
        service.on("GET", "/orgs/kestrune/repos", answers(c.statuses, R"([{"full_name": "kestrune/lattice"}])"));
        RequestsApi api = make_api();
        const std::string address = url("/orgs/kestrune/repos");
        if (c.expected_failure == nullptr) {
            // The earlier answers hold bodies like {"status": 503}, so this equality also shows
            // that the body comes from the successful attempt.
            EXPECT_EQ(api.requests_get(address), Json::parse(R"([{"full_name": "kestrune/lattice"}])"));
        } else {
            EXPECT_EQ(custom_failure([&] { api.requests_get(address); }),
                      "request " + address + " failed: " + c.expected_failure);
        }
        EXPECT_EQ(request_count(), c.expected_requests);
    }
}

TEST_F(RequestsApiTest, AWriteGoesOnceAndFailsWithItsAnswer) {
    const std::vector<std::pair<std::string, std::function<std::string(RequestsApi&, const std::string&, const Json&)>>>
        methods = {
            {"POST", [](RequestsApi& api, const std::string& a, const Json& d) { return api.requests_post(a, d); }},
            {"PATCH", [](RequestsApi& api, const std::string& a, const Json& d) { return api.requests_patch(a, d); }},
            {"PUT", [](RequestsApi& api, const std::string& a, const Json& d) { return api.requests_put(a, d); }},
        };
    const Json data = {{"access_token", "body-secret"}, {"title", "t"}};
    for (const auto& [method, call] : methods) {
        SCOPED_TRACE(method);
        service.clear_requests();
        // A second attempt would meet the 201 and succeed, so a write that was repeated would show
        // both as a missing exception and as a second request.
        service.on(method, "/repos/ann/issues/7", {answer(422, R"({"message": "refused"})"), answer(201)});
        RequestsApi api = make_api();
        const std::string address = url("/repos/ann/issues/7");
        std::string lower = method;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });

        // `call` is a structured binding, which a lambda cannot capture by a plain `[&]` before
        // C++20; the named capture makes a reference to it.
        const std::string message = custom_failure([&, &call = call] { call(api, address, data); });
        EXPECT_EQ(message, lower + " " + address +
                               R"( failed: status code: 422: reason: Unprocessable Entity: text: {"message": "refused"})");
        // The failure quotes the service's answer but must not quote the body that was sent, which
        // can hold a token.
        EXPECT_EQ(message.find("body-secret"), std::string::npos);
        const auto sent = service.requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, method);
        // The body is written with a space after each colon and comma, and the comparison is byte
        // for byte.
        EXPECT_EQ(sent[0].body, R"({"access_token": "body-secret", "title": "t"})");

        service.on(method, "/repos/ann/issues/7", "", 204);
        EXPECT_EQ(call(api, address, data), "") << "a 204 write returns the empty text";
    }
}

TEST_F(RequestsApiTest, UnreadableReadAnswersAreNotTheLayersOwnFailure) {
    struct Case {
        const char* name;
        int status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"empty 204 answer", 204, ""},
        {"text that is not JSON", 200, "<html>maintenance</html>"},
        {"bytes that are not UTF-8", 200, "[\"\xff\"]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.clear_requests();
        service.on("GET", "/user", c.body, c.status);
        RequestsApi api = make_api();
        // Three outcomes are told apart. The handler for BaseCustomException stands before the one
        // for runtime_error, so the layer's own failure cannot be mistaken for the accepted kind,
        // whatever it derives from.
        try {
            api.requests_get(url("/user?access_token=s3cr3t"));
            ADD_FAILURE() << "the answer was accepted";
        } catch (const BaseCustomException& error) {
            ADD_FAILURE() << "reported as the layer's own failure: " << error.message;
        } catch (const std::runtime_error& error) {
            // The error about an unreadable answer must not give away the token of the address
            // that was asked.
            EXPECT_EQ(std::string(error.what()).find("s3cr3t"), std::string::npos) << error.what();
        }
        EXPECT_EQ(request_count(), 1u) << "a success status is not retried";
    }
}

// ---------------------------------------------------------------- network failures

TEST_F(RequestsApiTest, NetworkFailureEndsTheRequestWithoutAnotherAttempt) {
    const std::string token = "n3tw0rk-S3cret";
    CannedResponse slow = answer(200, "[]");
    // Six times the time-out of 0.5 seconds used below, so the client gives up long before the
    // answer comes.
    slow.delay_ms = 3000;
    CannedResponse dropped = answer(200, "[]");
    dropped.drop = true;
    service.on("GET", "/slow", {slow});
    service.on("GET", "/dropped", {dropped});

    struct Case {
        const char* name;
        std::string address;
        size_t expected_requests;
        bool unsent;  // the failure proves that the request never left
    };
    // The first two requests reach the service and are counted once, which shows that no second
    // attempt follows. The third goes to a port where nothing is expected to listen, so it does
    // not count there, and its error has `unsent` set.
    const std::vector<Case> cases = {
        {"time-out", url("/slow?access_token=" + token + "&page=1"), 1, false},
        {"dropped connection", url("/dropped?access_token=" + token + "&page=1"), 1, false},
        {"refused connection", "http://127.0.0.1:9/user?access_token=" + token + "&page=1", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.clear_requests();
        RequestsApi api = make_api(kJsonContentType, 0.5);
        std::string message;
        try {
            api.requests_get(c.address);
            ADD_FAILURE() << "no failure";
        } catch (const TransportError& e) {
            message = e.what();
            EXPECT_EQ(e.unsent, c.unsent);
        }
        // The address must appear with its token masked. As the expected text comes from
        // hide_token itself, the next check looks for the token on its own.
        EXPECT_NE(message.find(hide_token(c.address, "", Holding::address)), std::string::npos) << message;
        EXPECT_EQ(message.find(token), std::string::npos) << message;
        EXPECT_EQ(request_count(), c.expected_requests);
    }
}

TEST_F(RequestsApiTest, SilenceLongerThanTheTimeOutEndsReadsAndWrites) {
    struct Case {
        const char* name;
        const char* method;
        int delay_ms;
        bool times_out;
    };
    // A time-out of half a second: fractions count, and a write's sent body is no answer.
    const std::vector<Case> cases = {
        {"read silent for 0.9 s", "GET", 900, true},
        {"write silent for 2 s", "POST", 2000, true},
        {"write answered after 0.1 s", "POST", 100, false},
        {"read answered after 0.1 s", "GET", 100, false},
    };
    // Against the time-out of 500 ms, delays of 900 and 2000 ms must fail and 100 ms must pass,
    // for reads and writes alike.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CannedResponse late = answer(200, "[]");
        late.delay_ms = c.delay_ms;
        service.on(c.method, "/late", {late});
        RequestsApi api = make_api(kJsonContentType, 0.5);
        const std::string address = url("/late?access_token=t0k3n");
        auto call = [&] {
            if (std::string(c.method) == "GET") api.requests_get(address);
            else api.requests_post(address, Json{{"name", "fork"}, {"path", "a-body-of-some-length"}});
        };
        if (c.times_out) {
            // A write that went out and timed out may or may not have been made.
            const std::string message = std::string(c.method) == "GET" ? failure_of<TransportError>(call)
                                                                       : failure_of<UncertainWrite>(call);
            // The message gives the time-out with its fraction; one cut to whole seconds would
            // read 0.
            EXPECT_NE(message.find("0.5 seconds"), std::string::npos) << message;
            EXPECT_EQ(message.find("t0k3n"), std::string::npos) << message;
        } else {
            EXPECT_NO_THROW(call());
        }
    }
}

// ---------------------------------------------------------------- masking

TEST_F(RequestsApiTest, FailureMessagesHideTheWholeTokenAndNothingElse) {
    // The one-letter token catches masking by plain replacement, which would also change the x in
    // the "text:" of the write's message. The last one holds `/`, `=`, `?`-free punctuation and
    // brackets, at any of which a pattern too narrow would stop and leave the rest readable.
    const std::vector<std::string> tokens = {"x", "5f0e1d2c3b4a59687766554433221100ffeeddcc", "a+b/c=d-_.~!*'()$,;:@"};
    for (const auto& token : tokens) {
        SCOPED_TRACE(token);
        service.on("GET", "/user/issues", "", 404);
        service.on("POST", "/repos/ann/lattice/forks", R"({"message": "403 Forbidden"})", 403);
        RequestsApi api = make_api();
        // Parameters follow the token, so the mask has to end at the `&` and leave page, per_page
        // and state as they are.
        const std::string query = "?access_token=" + token + "&page=2&per_page=3&state=all";

        const std::string read = custom_failure([&] { api.requests_get(url("/user/issues" + query)); });
        EXPECT_EQ(read, "request " + url("/user/issues?access_token=***&page=2&per_page=3&state=all") +
                            " failed: status code: 404: reason: Not Found");

        const std::string write = custom_failure(
            [&] { api.requests_post(url("/repos/ann/lattice/forks?access_token=" + token), Json::object()); });
        EXPECT_EQ(write, "post " + url("/repos/ann/lattice/forks?access_token=***") +
                             R"( failed: status code: 403: reason: Forbidden: text: {"message": "403 Forbidden"})");

        // The address that goes out keeps its token.
        EXPECT_EQ(service.requests().front().target, "/user/issues" + query);
        // The next round reads the first request noted, which must be one with its own token.
        service.clear_requests();
    }
}

// ---------------------------------------------------------------- what goes on the wire

TEST_F(RequestsApiTest, SendsExactlyTheProfileHeadersAndWhatHttpNeeds) {
    const Json full = {{"Content-Type", "application/json;charset=UTF-8"},
                       {"Accept", "application/json"},
                       {"User-Agent", "vantle/1.0"}};
    // A body this large would make libcurl ask "Expect: 100-continue" by itself.
    const std::string big_body = R"({"b": ")" + std::string(2 * 1024 * 1024, 'x') + R"("})";
    // The frame around the letters takes 9 bytes, 7 before and 2 after, so the length is 2097152 +
    // 9 = 2097161.
    const std::string length = std::to_string(big_body.size());
    struct Case {
        const char* name;
        Json headers;
        bool write;
        Fields expected;  // besides Host
    };
    const std::vector<Case> cases = {
        {"read, no profile headers", Json::object(), false, {}},
        {"write, no profile headers", Json::object(), true, {{"Content-Length", length}}},
        {"read, full profile", full, false,
         {{"Content-Type", "application/json;charset=UTF-8"}, {"Accept", "application/json"}, {"User-Agent", "vantle/1.0"}}},
        {"write, full profile", full, true,
         {{"Content-Type", "application/json;charset=UTF-8"},
          {"Accept", "application/json"},
          {"User-Agent", "vantle/1.0"},
          {"Content-Length", length}}},
    };
    service.on("GET", "/user", R"({"login": "ann"})");
    service.on("POST", "/repos/ann/issues", R"({"number": "I1"})", 201);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.clear_requests();
        RequestsApi api = make_api(c.headers);
        // The body is handed over as text and must go out unchanged, while a Json value is written
        // out by the layer first.
        if (c.write) api.requests_post(url("/repos/ann/issues"), big_body);
        else api.requests_get(url("/user"));
        const auto sent = service.requests();
        ASSERT_EQ(sent.size(), 1u);
        Fields expected = c.expected;
        expected.emplace_back("Host", "127.0.0.1:" + std::to_string(service.port()));
        // The whole list is compared, so a header that libcurl adds by itself, such as its default
        // Accept or the form Content-Type of a POST, makes the case fail.
        EXPECT_EQ(lower_sorted(sent[0].headers), lower_sorted(expected));
        if (c.write) {
            EXPECT_EQ(sent[0].body, big_body);
        }
    }
}

TEST_F(RequestsApiTest, WriteBodyEscapesCharactersOutsideAscii) {
    service.on("PATCH", "/repos/ann/issues/I1", "{}");
    RequestsApi api = make_api();
    api.requests_patch(url("/repos/ann/issues/I1"), Json{{"title", "修复 café 😀"}, {"body", nullptr}});
    const auto sent = service.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, R"({"title": "\u4fee\u590d caf\u00e9 \ud83d\ude00", "body": null})");
}

TEST_F(RequestsApiTest, FollowsRedirectsAndJudgesTheFinalAnswer) {
    CannedResponse moved = answer(301);
    moved.headers = {{"Location", "/repos/kestrune/lattice/pulls?page=1"}};
    service.on("GET", "/repos/old/lattice/pulls", {moved});
    // Judged after the redirect: the 404s count as failed attempts although the 301 before them
    // was in order, and the third attempt gets the 200.
    service.on("GET", "/repos/kestrune/lattice/pulls", {answer(404), answer(404), answer(200, R"([{"number": 1}])")});
    RequestsApi api = make_api();

    EXPECT_EQ(api.requests_get(url("/repos/old/lattice/pulls?page=1")), Json::parse(R"([{"number": 1}])"));
    std::vector<std::string> targets;
    for (const auto& request : service.requests()) targets.push_back(request.target);
    const std::string old_target = "/repos/old/lattice/pulls?page=1";
    const std::string new_target = "/repos/kestrune/lattice/pulls?page=1";
    // Each attempt starts again at the address that was asked for, so the three attempts make six
    // requests, old and new address in turn.
    EXPECT_EQ(targets, (std::vector<std::string>{old_target, new_target, old_target, new_target, old_target, new_target}));

    CannedResponse found = answer(302);
    found.headers = {{"Location", "/nowhere"}};
    service.on("GET", "/repos/gone/lattice/pulls", {found});
    const std::string gone = url("/repos/gone/lattice/pulls");
    // /nowhere has no scripted answer and gives 404. The message names the address the caller
    // asked for, not the one the redirect led to.
    EXPECT_EQ(custom_failure([&] { api.requests_get(gone); }),
              "request " + gone + " failed: status code: 404: reason: Not Found");
}

TEST_F(RequestsApiTest, EncodesOnlyBytesThatCannotStandInAnAddress) {
    // A space, a tab and the two bytes of é become %20, %09 and %C3%A9. Braces, colon, plus and
    // bar pass through, and %2B does not turn into %252B. The `.` and `..` parts stay as well,
    // though libcurl by default would fold /repos/ann/./a/../b into /repos/ann/b.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/repos/{a b}/x:y/pulls?q=a b", "/repos/{a%20b}/x:y/pulls?q=a%20b"},
        {"/user/issues?since=2024-05-01T10:20:30+08:00&x=%2B", "/user/issues?since=2024-05-01T10:20:30+08:00&x=%2B"},
        {"/repos/ann/./a/../b?t=é\t|", "/repos/ann/./a/../b?t=%C3%A9%09|"},
    };
    RequestsApi api = make_api();
    for (const auto& [address, expected] : cases) {
        SCOPED_TRACE(address);
        service.clear_requests();
        EXPECT_THROW(api.requests_get(url(address)), BaseCustomException);  // unscripted: 404
        // `front()` on an empty list is undefined, so the test stops here if nothing arrived.
        ASSERT_FALSE(service.requests().empty());
        EXPECT_EQ(service.requests().front().target, expected);
    }
}

}  // namespace
