// The program against a service a round trip away over TLS (the far service: HTTP/2 and HTTP/1.1
// behind a delaying relay, answering from the fake service): listings over HTTP/2 and over
// HTTP/1.1 write what one request at a time writes and send the same requests, within the bound of
// requests under way; a refused stream or a GOAWAY in the middle of a listing costs a read one more
// try and never sends a write twice.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "far_service.h"
#include "sandbox.h"

using namespace e2e;

namespace {

std::string pages_query(int page) { return kQuery + "&page=" + std::to_string(page) + "&per_page=3"; }

std::string list(const std::vector<std::string>& items) {
    std::string body = "[";
    for (size_t i = 0; i < items.size(); ++i) body += (i ? ", " : "") + items[i];
    return body + "]";
}

std::string pull(const std::string& repo, int n) {
    return R"({"title": ")" + repo + " " + std::to_string(n) + R"(", "created_at": "2026-03-04T05:)" +
           std::to_string(10 + n) + R"(:00+08:00", "state": "open", "mergeable": true, "html_url": "u", )" +
           R"("head": {"label": "h", "repo": null}, "base": {"label": "b", "repo": {"full_name": ")" + repo + R"("}}})";
}

// The pull requests of `repo`, `count` of them, three to a page; a refusal when `count` is -1.
void pulls(FakeService& service, const std::string& repo, int count, int first) {
    if (count < 0)
        return service.on("GET", "/repos/" + repo + "/pulls" + pages_query(1) + "&state=all", R"({"message": "no"})", 404);
    for (int page = 1; page <= count / 3 + 1; ++page) {
        std::vector<std::string> items;
        for (int n = (page - 1) * 3; n < std::min(count, page * 3); ++n) items.push_back(pull(repo, first + n));
        service.on("GET", "/repos/" + repo + "/pulls" + pages_query(page) + "&state=all", list(items));
    }
}

// A user with five repositories (two of them forks, one refused), an organisation of eleven repositories whose
// first page announces four pages, and both passes of the user's issues.
void script(FakeService& service) {
    service.on("GET", "/user", R"({"login": "me"})");
    const auto repo = [](const std::string& name, const std::string& parent) {
        return R"({"full_name": "me/)" + name + R"(", "fork": )" + (parent.empty() ? "false" : "true") +
               (parent.empty() ? "" : R"(, "parent": {"full_name": ")" + parent + R"("})") + "}";
    };
    service.on("GET", "/user/repos" + pages_query(1), list({repo("a", "ann/a"), repo("b", ""), repo("c", "")}));
    service.on("GET", "/user/repos" + pages_query(2), list({repo("d", "bob/d"), repo("e", "")}));
    int first = 0;
    for (const auto& [name, count] : std::vector<std::pair<std::string, int>>{
             {"me/a", 4}, {"ann/a", 2}, {"me/b", -1}, {"me/c", 3}, {"me/d", 1}, {"bob/d", 1}, {"me/e", 5}}) {
        pulls(service, name, count, first);
        first += std::max(count, 0);
    }
    for (int page = 1; page <= 4; ++page) {
        std::vector<std::string> items;
        for (int n = (page - 1) * 3; n < std::min(11, page * 3); ++n)
            items.push_back(R"({"public": true, "full_name": "src-kestrune/r)" + std::to_string(n) + R"(", "html_url": "u"})");
        CannedResponse answer{200, list(items), 0, false, {}};
        if (page == 1) answer.headers["total_page"] = "4";
        service.on("GET", "/orgs/src-kestrune/repos" + pages_query(page), std::vector<CannedResponse>{answer});
    }
    for (const std::string filter : {"assigned", "created"}) {
        for (int page = 1; page <= 2; ++page) {
            std::vector<std::string> items;
            for (int n = 0; n < (page == 1 ? 3 : 1); ++n)
                items.push_back(R"({"state": "open", "number": ")" + filter + std::to_string(page * 10 + n) +
                                R"(", "title": "t", "user": {"login": "me"}, "html_url": "u/)" + filter +
                                std::to_string(page * 10 + n) + R"("})");
            service.on("GET", "/user/issues" + pages_query(page) + "&state=all&sort=created&direction=desc&filter=" + filter,
                       list(items));
        }
    }
}

const std::vector<std::vector<std::string>> kListings = {
    {"show", "pr"}, {"show", "repo", "-owner", "src-kestrune"}, {"show", "issue", "-p"}};
const std::vector<std::string> kWrite = {"issue", "-cmd", "create", "-user", "ann", "-repo", "lattice", "-title", "t"};

struct FarRun {
    RunResult result;
    std::vector<std::string> requests;  // what the fake service received, sorted
};

FarRun run(FakeService& service, const std::string& api_url, const std::string& trust, const std::vector<std::string>& args,
        int parallel, int streams) {
    service.clear_requests();
    Sandbox box(api_url);
    auto profile = Sandbox::default_profile(api_url);
    profile["requests"]["parallel"] = parallel;
    if (streams > 0) profile["requests"]["streams"] = streams;
    box.write_profile("gitee-conf.yaml", profile);
    box.set_token(kToken, "gitee");
    FarRun done{box.run(args, RunInput{"", {trust}}), {}};
    for (const auto& r : service.requests()) done.requests.push_back(r.method + " " + r.target + " " + r.body);
    std::sort(done.requests.begin(), done.requests.end());
    return done;
}

long count_of(const std::vector<std::string>& received, const std::string& text) {
    return std::count_if(received.begin(), received.end(),
                         [&text](const std::string& line) { return line.find(text) != std::string::npos; });
}

TEST(FarServiceE2E, ListingsOverHttp2AndHttp11AreThoseOfOneRequestAtATime) {
    struct Case {
        const char* name;
        std::string alpn;
        int parallel, streams;  // streams 0: the profile names none
        std::string protocol;
        size_t most_connections;
        int service_streams = 128;  // what the service allows on one connection
    };
    const std::vector<Case> cases = {
        {"HTTP/2, one connection, at most 3 streams", "h2,http/1.1", 4, 3, "h2", 1},
        // libcurl keeps to what the service allows on a connection, and opens another for the rest:
        // a stream past the service's bound would end the connection with a protocol error.
        {"HTTP/2, a service that allows 2 streams a connection", "h2,http/1.1", 4, 0, "h2", 100, 2},
        {"a service that offers only HTTP/1.1, at most 2 connections", "http/1.1", 2, 16, "http/1.1", 2},
    };
    FakeService service;
    script(service);
    for (const auto& args : kListings) {
        const FarRun reference = run(service, service.base_url(), "SSL_CERT_FILE=", args, 1, 1);
        // show pr lists the rest past the refused me/b, and ends with the refusal's status.
        ASSERT_EQ(reference.result.status, args[1] == "pr" ? 1 : 0) << reference.result.err;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ": " + args[1]);
            FarService far(service.port(), FarService::Options{20, c.alpn, {}, c.service_streams});
            const FarRun got = run(service, far.base_url(), far.trust(), args, c.parallel, c.streams);
            EXPECT_EQ(got.result.status, reference.result.status);
            EXPECT_EQ(got.result.out, reference.result.out);
            // The refused repository's line names the address each run used, and the reason
            // phrase that HTTP/2 does not send.
            EXPECT_EQ(replace_all(got.result.err, far.base_url(), "{service}"),
                      replace_all(reference.result.err, service.base_url(), "{service}"));
            EXPECT_EQ(got.requests, reference.requests);
            EXPECT_LE(far.most_in_flight(), c.protocol == "h2" ? (c.streams > 0 ? c.streams : 100) : c.parallel);
            const std::vector<std::string> protocols = far.protocols();
            EXPECT_LE(protocols.size(), c.most_connections);
            EXPECT_EQ(static_cast<size_t>(std::count(protocols.begin(), protocols.end(), c.protocol)), protocols.size());
        }
    }
}

// A run remembers, in ~/.vantle/http1-origins, the services that answered in HTTP/1.1; the next run
// to one of them starts the requests that go together on connections of their own at once, instead
// of waiting for the first handshake to tell whether one connection could carry them all.
TEST(FarServiceE2E, TheServicesThatAnswerInHttp11AreRememberedForTheNextRun) {
    struct Case {
        const char* name;
        std::string alpn;
        bool remembered_before;
        size_t connections;  // how many the run opened over HTTP/2 (over HTTP/1.1 the listing needs several)
        bool remembered_after;
    };
    const std::vector<Case> cases = {
        {"a service met first that answers in HTTP/1.1", "http/1.1", false, 0, true},
        {"a service met first that answers in HTTP/2: one connection", "h2,http/1.1", false, 1, false},
        {"a remembered service that answers in HTTP/1.1", "http/1.1", true, 0, true},
        // Not waiting, the user and the repositories opened a connection each.
        {"a remembered service that now answers in HTTP/2", "h2,http/1.1", true, 2, false},
    };
    FakeService service;
    script(service);
    const FarRun reference = run(service, service.base_url(), "SSL_CERT_FILE=", kListings[0], 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FarService far(service.port(), FarService::Options{20, c.alpn, {}});
        service.clear_requests();
        Sandbox box(far.base_url());
        auto profile = Sandbox::default_profile(far.base_url());
        profile["requests"]["parallel"] = 4;
        box.write_profile("gitee-conf.yaml", profile);
        box.set_token(kToken, "gitee");
        const std::filesystem::path memory = box.home() / ".vantle" / "http1-origins";
        const std::string origin = far.base_url();  // its port is named: the key is the whole origin
        if (c.remembered_before) std::ofstream(memory) << origin << "\n";
        const RunResult result = box.run(kListings[0], RunInput{"", {far.trust()}});
        EXPECT_EQ(result.status, reference.result.status) << result.err;
        EXPECT_EQ(result.out, reference.result.out);
        if (c.connections > 0) {
            EXPECT_EQ(far.protocols().size(), c.connections);
        }
        std::ifstream lines(memory);
        bool remembered = false;
        for (std::string line; std::getline(lines, line);) remembered = remembered || line == origin;
        EXPECT_EQ(remembered, c.remembered_after);
        if (!c.remembered_before && !c.remembered_after) {
            EXPECT_FALSE(std::filesystem::exists(memory));
        }
    }
}

TEST(FarServiceE2E, DroppedStreamsRetryAReadAndNeverSendAWriteTwice) {
    struct Case {
        const char* name;
        std::string fault;
        std::vector<std::string> args;
        int status;
        std::string dropped;  // the request the fault dropped
        long at_front;        // how often the far service received it
        long behind;          // how often the fake service did
    };
    const std::string page3 = "/orgs/src-kestrune/repos" + pages_query(3);
    const std::vector<Case> cases = {
        {"a read's stream refused in the middle of a listing", "reset:page=3&", kListings[1], 0, page3, 2, 1},
        {"GOAWAY in the middle of a listing", "goaway:page=3&", kListings[1], 0, page3, 2, 1},
        {"a write's stream refused", "reset:/issues", kWrite, 1, "POST /repos/ann/issues", 1, 0},
        {"GOAWAY before the write is taken", "goaway:/issues", kWrite, 1, "POST /repos/ann/issues", 1, 0},
    };
    FakeService service;
    script(service);
    service.on("POST", "/repos/ann/issues", R"({"number": "7"})", 201);
    const FarRun reference = run(service, service.base_url(), "SSL_CERT_FILE=", kListings[1], 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FarService far(service.port(), FarService::Options{20, "h2", {c.fault}});
        const FarRun got = run(service, far.base_url(), far.trust(), c.args, 4, 16);
        EXPECT_EQ(got.result.status, c.status) << got.result.err;
        if (c.status == 0) {
            EXPECT_EQ(got.result.out, reference.result.out);
            EXPECT_EQ(got.requests, reference.requests);
        } else {
            EXPECT_EQ(got.result.out, "");
            EXPECT_NE(got.result.err, "");
        }
        EXPECT_EQ(count_of(far.received(), c.dropped), c.at_front);
        EXPECT_EQ(count_of(got.requests, c.dropped), c.behind);
    }
}

}  // namespace
