#pragma once

// In-process runs of the management commands against a FakeTransport.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "context.h"
#include "fake_transport.h"
#include "utils/common.h"
#include "utils/exception.h"

inline const std::string kApiUrl = "https://api.test/v5";
inline const std::string kToken = "secret-token";

inline Json manager_profile() {
    return Json{
        {"api_url", kApiUrl},
        {"html_url", "https://web.test"},
        {"headers", {{"Content-Type", "application/json"}}},
        {"requests", {{"retry_times", 1}, {"per_page", 20}, {"timeout", 5}}},
        {"api",
         {{"user_repo_forks", "/repos/{}/{}/forks"},
          {"repos_user_issues", "/repos/{}/issues"},
          {"user_issues_number", "/repos/{}/issues/{}"},
          {"user_repo_issues_number", "/repos/{}/{}/issues/{}"},
          {"user_repo_pulls", "/repos/{}/{}/pulls"},
          {"user_repo_pulls_number", "/repos/{}/{}/pulls/{}"},
          {"user_repo_pulls_review", "/repos/{}/{}/pulls/{}/review"},
          {"user_repo_pulls_assignees", "/repos/{}/{}/pulls/{}/assignees"},
          {"user_repo_pulls_test", "/repos/{}/{}/pulls/{}/test"},
          {"user_repo_pulls_testers", "/repos/{}/{}/pulls/{}/testers"},
          {"user_repo_pulls_merge", "/repos/{}/{}/pulls/{}/merge"}}},
    };
}

// The user configuration with the stored token; api_type "" leaves the key out.
inline Json user_content(const std::string& api_type) {
    Json user{{"token", base64_encode(kToken)}};
    if (!api_type.empty()) user["api_type"] = api_type;
    return user;
}

// Every name of `names` as not given (null), `show` off, then the given values on top.
inline Json manager_options(std::initializer_list<const char*> names, const Json& given) {
    Json options = Json::object();
    for (const char* name : names) options[name] = nullptr;
    options["show"] = false;
    for (const auto& [key, value] : given.items()) options[key] = value;
    return options;
}

// The request layer reads the full profile; the commands read `profile`, which a test may trim.
class ManagerHarness {
public:
    explicit ManagerHarness(const Json& user, const Json& profile = manager_profile())
        : full_profile_("/x/full.yaml", manager_profile()),
          profile_("/x/p.yaml", profile),
          user_("/x/u.yaml", user),
          api_(full_profile_, adopt(fake)),
          ctx{user_, profile_, api_} {}

    FakeTransport* fake = nullptr;

private:
    static std::unique_ptr<HttpTransport> adopt(FakeTransport*& out) {
        auto transport = std::make_unique<FakeTransport>();
        out = transport.get();
        return transport;
    }

    ReadConfYaml full_profile_;
    ReadConfYaml profile_;
    ReadConfYaml user_;
    RequestsApi api_;

public:
    Context ctx;
};

struct CommandOutcome {
    std::string out;
    std::string error;  // message of a BaseCustomException, "" when none was thrown
};

// Builds the command (its constructor reads the settings) and runs it, capturing standard output.
template <typename Command>
CommandOutcome run_command(ManagerHarness& harness, const Json& options) {
    CommandOutcome outcome;
    testing::internal::CaptureStdout();
    try {
        Command(options, harness.ctx).run();
    } catch (const BaseCustomException& e) {
        outcome.error = e.message;
    }
    outcome.out = testing::internal::GetCapturedStdout();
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
