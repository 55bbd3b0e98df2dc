// What the listings take from the service and put into their requests: a rate limit ends `show pr`,
// a repository is the user's own by its owner part, the token travels and hides in every form, and
// any RFC 3339 time orders pull requests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"

namespace {

using namespace e2e;

// Builds the request target as the program sends it, so the tail must start with "&" and comes
// after the page parameters. Some rows also use it as the key of an answer, to serve different
// pages of one path.
std::string paged(const std::string& path, int n, const std::string& tail = "") {
    return path + kQuery + "&page=" + std::to_string(n) + "&per_page=3" + tail;
}

// The parameter that show pr adds to each page of pull requests it asks for.
const std::string kStateAll = "&state=all";

// The entries carry no owner field, so full_name is the one place from which a listing can tell
// whose repository it is.
std::string repos_of(const std::vector<std::string>& full_names) {
    std::string list;
    // The separator is wrapped in std::string because a raw literal follows it, and two character
    // pointers cannot be added.
    for (const auto& name : full_names)
        list += std::string(list.empty() ? "" : ", ") + R"({"full_name": ")" + name + R"(", "fork": false})";
    return "[" + list + "]";
}

// The time is inserted unchanged, which lets a test pass any spelling of it, even one the program
// must refuse.
std::string pull(const std::string& title, const std::string& created_at) {
    return R"({"title": ")" + title + R"(", "created_at": ")" + created_at +
           R"(", "state": "open", "mergeable": true, "html_url": "u", "head": {"label": "h", "repo": null},)"
           R"( "base": {"label": "b", "repo": null}})";
}

// The limit met at the first repository must end the whole command: status 1, nothing on standard
// output, and no request for ann/b.
TEST(ListingTrust, ARateLimitEndsShowPr) {
    struct Row {
        std::string name;
        CannedResponse limited;
        int attempts;  // of the first repository's page
        // The part of the message after "failed: ", with the wait in seconds if the service
        // announced one.
        std::string err_end;
    };
    // A wait of an hour is reported instead of waited out, so a single attempt is expected.
    CannedResponse hour;
    hour.status = 429;
    hour.headers = {{"Retry-After", "3600"}};
    // A 403 counts as a rate limit here because the remaining-requests header says 0. The
    // announced 120 seconds also lead to one attempt and appear in the message.
    CannedResponse no_requests_left;
    no_requests_left.status = 403;
    no_requests_left.headers = {{"X-RateLimit-Remaining", "0"}, {"Retry-After", "120"}};
    // With no announced wait the request is tried three times in all, and the message ends without
    // a "retry after" part.
    CannedResponse unannounced;
    unannounced.status = 429;
    const std::vector<Row> rows = {
        {"429 asking for an hour", hour, 1, "status code: 429: reason: Too Many Requests: rate limited: retry after 3600 s\n"},
        {"403 with no requests left", no_requests_left, 1, "status code: 403: reason: Forbidden: rate limited: retry after 120 s\n"},
        {"429 without Retry-After, after every attempt", unannounced, 3, "status code: 429: reason: Too Many Requests: rate limited\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new service for each row keeps the recorded requests of one row out of the next.
        FakeService service;
        service.on("GET", "/user", R"({"login": "ann"})");
        service.on("GET", "/user/repos", repos_of({"ann/a", "ann/b"}));
        // Both repositories answer with the limit, so a program that went on after ann/a would
        // leave a request for ann/b in the record and fail the comparison of targets.
        for (const char* repo : {"/repos/ann/a/pulls", "/repos/ann/b/pulls"})
            service.on("GET", repo, {row.limited});
        Sandbox box(service.base_url());
        box.set_token(kToken, "gitee");

        const RunResult result = box.run({"show", "pr"});

        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        const std::string first_page = paged("/repos/ann/a/pulls", 1, kStateAll);
        // The address in the message shows the full target, query included, with the token
        // replaced by ***.
        EXPECT_EQ(result.err, "Abnormal exit, error: request http://127.0.0.1:" + std::to_string(service.port()) +
                                  replace_all(first_page, kToken, "***") + " failed: " + row.err_end);
        std::vector<std::string> targets;
        for (const auto& request : service.requests()) targets.push_back(request.target);
        std::vector<std::string> wanted = {"/user" + kQuery, paged("/user/repos", 1)};
        // Inserts the same target as many times as attempts are expected. For the row with three
        // attempts the full list is the user, the repositories, then the first page of ann/a three
        // times. Two repositories do not fill a page of 3, so there is no second page of them.
        wanted.insert(wanted.end(), row.attempts, first_page);
        EXPECT_EQ(targets, wanted);
    }
}

// The names are near misses for the login ann: annex/b shares its beginning, xann/c its end, ann
// has no slash, and ANN/d differs in case. Only ann/a may pass. Page one holds three names, so
// page two has to be asked for.
TEST(ListingTrust, ARepositoryIsTheUsersOwnByItsOwnerPart) {
    const std::string mine = pull("mine", "2024-05-01T10:20:13+08:00");
    run_cases({
        {"show pr asks for ann/a alone", "gitee",
         {{"GET", "/user", R"({"login": "ann"})"},
          {"GET", paged("/user/repos", 1), repos_of({"annex/b", "ann", "ann/a"})},
          {"GET", paged("/user/repos", 2), repos_of({"xann/c", "ANN/d"})},
          {"GET", "/repos/ann/a/pulls", "[" + mine + "]"}},
         {"show", "pr", "-c", "title"},
         gets({"/user" + kQuery, paged("/user/repos", 1), paged("/user/repos", 2),
               paged("/repos/ann/a/pulls", 1, kStateAll)}),
         "mine\n", "", 0},
        {"show proj -create lists ann/a alone", "gitee",
         {{"GET", "/user/repos", R"([{"public": true, "human_name": "a", "full_name": "ann/a", "html_url": "u"},)"
                                 R"( {"public": true, "human_name": "b", "full_name": "annex/b", "html_url": "v"}])"},
          {"GET", "/user", R"({"login": "ann"})"}},
         {"show", "proj", "-create", "-c", "full_name"},
         gets({paged("/user/repos", 1, "&sort=full_name"), "/user" + kQuery}),
         "ann/a\n", "", 0},
    });
}

// The gitcode token travels in the query: percent-encoded, the service reads it byte for byte.
// Whatever form of it the service quotes back is hidden.
TEST(ListingTrust, TheTokenTravelsWholeAndHidesInEveryForm) {
    // Left raw in a query, + can be read as a space, & starts a new parameter and # begins the
    // fragment, so the service would receive a different token.
    const std::string token = "gc+SECRET&x#y=z/w";
    // Each reserved character becomes a percent sign and its hex code: + is %2B, & is %26, # is
    // %23, = is %3D and / is %2F.
    const std::string encoded = "gc%2BSECRET%26x%23y%3Dz%2Fw";
    struct Echo {
        std::string name;
        std::string quoted;  // as the service quotes the token back in its refusal
    };
    // Hex digits mean the same in either case, and JSON allows a slash to be written as \/, so a
    // search for one spelling alone would let the others through to the message.
    const std::vector<Echo> echoes = {
        {"as it is", token},
        {"percent-encoded, upper case", encoded},
        {"percent-encoded, lower case", "gc%2bSECRET%26x%23y%3dz%2fw"},
        {"in a JSON string, slash escaped", R"(gc+SECRET&x#y=z\/w)"},
    };
    for (const Echo& echo : echoes) {
        SCOPED_TRACE(echo.name);
        FakeService service;
        service.on("POST", "/repos/a/b/forks", R"({"message": "bad token )" + echo.quoted + R"("})", 401);
        Sandbox box(service.base_url());
        box.set_token(token, "gitcode");

        const RunResult result = box.run({"fork", "-user", "a", "-repo", "b"});

        // An assertion that stops the test, because the next line reads the first request. It also
        // requires that the refused POST is not sent again.
        ASSERT_EQ(service.requests().size(), 1U);
        EXPECT_EQ(service.requests()[0].target, "/repos/a/b/forks?access_token=" + encoded);
        EXPECT_EQ(result.status, 1);
        // The token is hidden in two places: in the address, where the program put it, and in the
        // body that the service sent back. The body is otherwise quoted as received.
        EXPECT_EQ(result.err,
                  "Abnormal exit, error: post http://127.0.0.1:" + std::to_string(service.port()) +
                      "/repos/a/b/forks?access_token=*** failed: status code: 401: reason: Unauthorized: text: "
                      "{\"message\": \"bad token ***\"}\n");
    }
}

// In UTC the times are zulu 02:30:00, lower 02:25:00, fraction 02:20:13.5, plain 02:20:13 and
// compact 02:00:00. Half a second alone separates fraction from plain, so dropping fractions would
// leave their order open. An offset without a colon and lower-case t and z are accepted too.
TEST(ListingTrust, AnyRfc3339TimeOrdersPullRequests) {
    // Newest first by the instant: 02:30Z is 10:30+08:00, after 10:20:13.5+08:00.
    const std::string pulls = "[" + pull("plain", "2024-05-01T10:20:13+08:00") + ", " +
                              pull("zulu", "2024-05-01T02:30:00Z") + ", " +
                              pull("fraction", "2024-05-01T10:20:13.5+08:00") + ", " +
                              pull("compact", "2024-05-01T03:00:00+0100") + ", " +
                              pull("lower", "2024-05-01t02:25:00z") + "]";
    // The five items of the first answer fill the page size of 3, so a second page is asked for,
    // and its empty array ends the paging. A time without a zone names no instant and cannot be
    // ordered: the command fails with status 1 and prints no listing.
    run_cases({
        {"offsets, the zone letter, fractions", "gitee",
         {{"GET", "/user", R"({"login": "ann"})"}, {"GET", paged("/repos/ann/a/pulls", 1, kStateAll), pulls},
          {"GET", paged("/repos/ann/a/pulls", 2, kStateAll), "[]"}},
         {"show", "pr", "-name", "ann/a", "-c", "title"},
         gets({"/user" + kQuery, paged("/repos/ann/a/pulls", 1, kStateAll), paged("/repos/ann/a/pulls", 2, kStateAll)}),
         "zulu\nlower\nfraction\nplain\ncompact\n", "", 0},
        {"a text that is no such time", "gitee",
         {{"GET", "/user", R"({"login": "ann"})"},
          {"GET", "/repos/ann/a/pulls", "[" + pull("bad", "2024-05-01T10:20:13") + "]"}},
         {"show", "pr", "-name", "ann/a"},
         gets({"/user" + kQuery, paged("/repos/ann/a/pulls", 1, kStateAll)}),
         "", "vantle: error: created_at \"2024-05-01T10:20:13\" does not match the form %Y-%m-%dT%H:%M:%S+hh:mm\n", 1},
    });
}

}  // namespace
