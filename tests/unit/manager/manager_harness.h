#pragma once

// In-process runs of the management commands against a FakeTransport.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_harness.h"

namespace manager_test {

using namespace command_test;

// The options of each command: every option not given, `show` off, then `given` on top.
inline ForkOptions fork_options(const Json& given) { return parsed_options<ForkOptions>({"fork"}, given); }
inline IssueOptions issue_options(const Json& given) { return parsed_options<IssueOptions>({"issue"}, given); }
inline PullOptions pull_options(const Json& given) { return parsed_options<PullOptions>({"pull"}, given); }

// Runs a management command. These fail only with the program's own exception: any other one
// fails the test.
template <typename Command, typename Options>
Outcome run_manager(CommandHarness& harness, const Options& options) {
    Outcome outcome = run_command<Command>(harness, options);
    EXPECT_TRUE(outcome.custom || outcome.failure.empty()) << "not the program's exception: " << outcome.failure;
    return outcome;
}

// One request a command must send: method, exact address, exact body bytes ("" with no body).
struct ExpectedRequest {
    std::string method;
    std::string url;
    std::string body;
};

inline void expect_single_request(const FakeTransport& fake, const ExpectedRequest& want) {
    ASSERT_EQ(fake.sent.size(), 1u);
    const HttpRequest& sent = fake.sent.front();
    EXPECT_EQ(sent.method, want.method);
    EXPECT_EQ(sent.url, want.url);
    EXPECT_EQ(sent.has_body, want.method != "GET");
    EXPECT_EQ(sent.body, want.body);
}

// The options given to a command, with the API type stored beside the token, and the one request
// the command must send for them.
struct RequestCase {
    std::string name;
    std::string api_type;  // "" = none stored
    Json given;
    ExpectedRequest want;
};

// Runs every case through `Command`, the service answering `answer`: no failure, nothing printed,
// exactly the wanted request sent.
template <typename Command, typename Options>
void expect_requests(const std::vector<RequestCase>& cases, Options (*options)(const Json&), const std::string& answer) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandHarness harness(user_content(c.api_type));
        harness.fake->on(c.want.method, c.want.url, answer);
        const Outcome outcome = run_manager<Command>(harness, options(c.given));
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(outcome.out, "");
        expect_single_request(*harness.fake, c.want);
    }
}

}  // namespace manager_test
