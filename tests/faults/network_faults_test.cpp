// Faults of the network and of the service, end to end: the program against a service that
// breaks off, lies about lengths, stays silent, redirects in a circle, sends huge or malformed
// pages, or shows a certificate that must not be trusted. Every run ends with status 1, one line
// on standard error, nothing on standard output and the configuration untouched.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fault_support.h"
#include "sandbox.h"
#include "text/base64.h"

namespace fs = std::filesystem;
using faults::RawService;

namespace {

const std::string kToken = e2e::kToken;

std::string head(int status, const std::string& reason, const std::vector<std::string>& fields) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const auto& field : fields) text += field + "\r\n";
    return text + "Connection: close\r\n\r\n";
}

std::string ok_head(size_t length) {
    return head(200, "OK", {"Content-Type: application/json", "Content-Length: " + std::to_string(length)});
}

// A whole answer for every request: the head with the body's length, then the body.
RawService::Script answer_with(std::string body) {
    return [body = std::move(body)](RawService::Connection& c) {
        c.read_head();
        c.send(ok_head(body.size()) + body);
    };
}

// Runs `args` against `api_url` with a stored token and a configuration that must stay as it was.
RunResult run_against(const std::string& api_url, const std::vector<std::string>& args, double timeout = 5) {
    Sandbox box(api_url);
    auto profile = Sandbox::default_profile(api_url);
    profile["requests"]["timeout"] = timeout;
    box.write_profile("gitcode-conf.yaml", profile);
    box.set_token(kToken, "gitcode");
    fs::permissions(box.home() / ".vantle" / "conf.yaml", fs::perms(0600));
    const std::string before = box.read_user_conf();
    const RunResult result = box.run(args);
    EXPECT_EQ(box.read_user_conf(), before) << "the configuration changed";
    EXPECT_EQ(fs::status(box.home() / ".vantle" / "conf.yaml").permissions(), fs::perms(0600));
    return result;
}

struct NetworkCase {
    const char* name;
    RawService::Script script;
    std::vector<std::string> args;
    double timeout;
    int connections;  // exactly this many: a failed exchange is not attempted again
    const char* in_message;
};

TEST(NetworkFaults, BrokenExchangesEndTheRunAfterOneAttempt) {
    const std::vector<std::string> show_repo = {"show", "repo"};
    const std::vector<NetworkCase> cases = {
        {"connection reset in the middle of the body",
         [](RawService::Connection& c) {
             c.read_head();
             c.send(ok_head(4096) + R"([{"public": true, "full_name": "kestrune/lat)");
             c.reset();
         },
         show_repo, 5, 1, "GET http://127.0.0.1:"},
        {"body shorter than its Content-Length",
         [](RawService::Connection& c) {
             c.read_head();
             c.send(ok_head(100) + "[]");
         },
         show_repo, 5, 1, "GET http://127.0.0.1:"},
        {"accepted and never answered, on a write", [](RawService::Connection& c) { c.hold(); },
         {"issue", "-cmd", "create", "-user", "ann", "-repo", "lattice", "-title", "t"}, 0.5, 1, "no data for 0.5 seconds"},
        {"request read and never answered", [](RawService::Connection& c) { c.read_head(); c.hold(); }, show_repo, 0.5, 1,
         "no data for 0.5 seconds"},
        {"redirect loop",
         [](RawService::Connection& c) {
             const std::string request = c.read_head();
             const std::string target = request.substr(4, request.find(' ', 4) - 4);
             c.send(head(302, "Found", {"Location: " + target, "Content-Length: 0"}));
         },
         show_repo, 5, 6, "more than 5 redirects"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawService service(c.script);
        const RunResult result = run_against(service.base_url(), c.args, c.timeout);
        faults::expect_clean_failure(result, {kToken, base64_encode(kToken)});
        EXPECT_NE(result.err.find(c.in_message), std::string::npos) << result.err;
        EXPECT_EQ(service.connections(), c.connections);
    }
}

TEST(NetworkFaults, PagesThatCannotBeListed) {
    struct Case {
        const char* name;
        std::string body;
        const char* in_message;
    };
    const std::vector<Case> cases = {
        {"invalid UTF-8", "[{\"public\": true, \"full_name\": \"a\xC0\xAF\", \"html_url\": \"u\"}]", "is not UTF-8 text"},
        {"10,000 nested lists", std::string(10000, '[') + std::string(10000, ']'), "is nested more than 1024 levels deep"},
        {"10,000 nested maps", "[" + [] {
             std::string text;
             for (int i = 0; i < 10000; ++i) text += "{\"a\": ";
             return text + "1" + std::string(10000, '}');
         }() + "]",
         "is nested more than 1024 levels deep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawService service(answer_with(c.body));
        const RunResult result = run_against(service.base_url(), {"show", "repo"});
        faults::expect_clean_failure(result, {kToken, base64_encode(kToken)});
        EXPECT_NE(result.err.find(c.in_message), std::string::npos) << result.err;
        EXPECT_EQ(service.connections(), 1) << "an unreadable success is not asked for again";
    }
}

// A page of 100 MB: one text item of that size, so that the listing refuses it after reading it all.
// The sanitizers make every byte many times dearer: there a page of 20 MB shows the same.
TEST(NetworkFaults, AHundredMegabytePageIsReadWithMemoryInProportion) {
#if defined(VANTLE_SANITIZED)
    constexpr size_t kPage = 20u << 20;
#else
    constexpr size_t kPage = 100u << 20;
#endif
    RawService service([](RawService::Connection& c) {
        c.read_head();
        c.send(ok_head(kPage) + "[\"");
        const std::string chunk(1 << 20, 'x');
        for (size_t left = kPage - 4; left > 0;) {
            const size_t n = std::min(left, chunk.size());
            c.send(chunk.substr(0, n));
            left -= n;
        }
        c.send("\"]");
    });
    const RunResult result = run_against(service.base_url(), {"show", "repo"});
    faults::expect_clean_failure(result, {kToken});
    EXPECT_NE(result.err.find("is not a map: \"xxxx"), std::string::npos) << result.err.substr(0, 200);
#if !defined(VANTLE_SANITIZED)
    // The page is held as received text and as parsed text, each growing by doubling: about
    // 4.6 times the page today.
    EXPECT_LT(result.peak_kb / 1024, 6 * 100) << "MiB at most";
#endif
}

// The certificate of an HTTPS service that names the address but is signed by nobody trusted, or
// that names another host: the handshake fails and no request is sent. The read is not attempted
// again; the write, which provably never reached the service, makes each of its retry_times (3)
// attempts.
TEST(NetworkFaults, UntrustedCertificatesAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        const char* host;
        faults::TlsService::Signer signer;
    };
    const std::vector<Case> cases = {
        {"self-signed for the address", "127.0.0.1", faults::TlsService::Signer::self},
        {"another host, by an unknown authority", "another.invalid", faults::TlsService::Signer::unknown_authority},
        {"another host, self-signed", "another.invalid", faults::TlsService::Signer::self},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        faults::TlsService service(c.host, c.signer);
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"show", "repo"}, {"fork", "-user", "ann", "-repo", "lattice"}}) {
            const RunResult result = run_against(service.base_url(), args);
            faults::expect_clean_failure(result, {kToken, base64_encode(kToken)});
            EXPECT_NE(result.err.find("certificate"), std::string::npos) << result.err;
        }
        EXPECT_EQ(service.connections(), 1 + 3);
        EXPECT_EQ(service.handshakes(), 0);
        EXPECT_EQ(service.received(), "");
    }
}

}  // namespace
