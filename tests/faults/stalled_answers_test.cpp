// Answers that keep their connection busy and never bring anything of themselves, end to end: an
// HTTP/1.1 chunk whose extension never ends, and over HTTP/2 a flood of PING frames, PRIORITY frames
// on idle streams and DATA frames of padding only, each at 1.5 to 3 KB/s for a minute. Each run
// ends as a slow answer within a few of its time-outs, a write with the line that it may or may
// not have been made.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "far_service.h"
#include "fault_support.h"
#include "hostile_modes.h"
#include "sandbox.h"
#include "text/base64.h"

using faults::RawService;

namespace {

const std::string kToken = e2e::kToken;
const std::vector<std::string> kShowRepo = {"show", "repo"};
const std::vector<std::string> kCreateIssue = {"issue", "-cmd", "create", "-user", "ann", "-repo", "lattice",
                                               "-title", "t"};
constexpr double kTimeout = 2;

// Runs `args` against `api_url` with a stored token, a time-out of kTimeout and the `env` entries.
RunResult run_against(const std::string& api_url, const std::vector<std::string>& args, const std::string& env) {
    Sandbox box(api_url);
    auto profile = Sandbox::default_profile(api_url);
    profile["requests"]["timeout"] = kTimeout;
    box.write_profile("gitee-conf.yaml", profile);
    box.set_token(kToken, "gitee");
    return box.run(args, RunInput{"", {env}});
}

TEST(StalledAnswers, BytesThatCarryNoAnswerEndAsASlowAnswer) {
    struct Case {
        const char* name;
        const char* http1_mode;  // a hostile mode served over plain HTTP/1.1, or
        const char* h2_fault;    // a fault of the far service over HTTP/2
        std::vector<std::string> args;
        std::string err_end;
    };
    const std::string slow = ": slower than 1 KiB/s for 2 s\n";
    const std::string uncertain = ": slower than 1 KiB/s for 2 s: the write may or may not have been made; look "
                                  "with: vantle show issue -filter created\n";
    const std::vector<Case> cases = {
        {"a chunk extension without end", "chunk-extension", nullptr, kShowRepo, slow},
        {"a chunk extension without end, to a write", "chunk-extension", nullptr, kCreateIssue, uncertain},
        {"PING frames", nullptr, "ping:/orgs/kestrune/repos", kShowRepo, slow},
        {"PING frames, to a write", nullptr, "ping:/repos/ann/issues", kCreateIssue, uncertain},
        {"PRIORITY frames on idle streams", nullptr, "priority:/orgs/kestrune/repos", kShowRepo, slow},
        {"DATA frames of padding only", nullptr, "padding:/orgs/kestrune/repos", kShowRepo, slow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult result;
        if (c.http1_mode != nullptr) {
            RawService service([mode = std::string(c.http1_mode)](RawService::Connection& connection) {
                hostile::serve(mode, connection.fd);
            });
            result = run_against(service.base_url(), c.args, "SSL_CERT_FILE=");
            EXPECT_EQ(service.connections(), 1);
        } else {
            FakeService backend;
            FarService far(backend.port(), FarService::Options{2, "h2", {c.h2_fault}});
            result = run_against(far.base_url(), c.args, far.trust());
            EXPECT_EQ(far.protocols(), std::vector<std::string>{"h2"});
            EXPECT_EQ(backend.requests().size(), 0u) << "the faulted request never reaches the service behind";
        }
        faults::expect_clean_failure(result, {kToken, base64_encode(kToken)});
        EXPECT_TRUE(result.err.ends_with(c.err_end)) << result.err;
        EXPECT_LT(result.seconds, 10 * kTimeout) << "a bound for the time-out, not its exact time";
    }
}

}  // namespace
