#pragma once

// In-process runs of a command against an in-memory transport: the Context built from in-memory
// profiles and a user configuration, and the command's output and failure captured.

#include <gtest/gtest.h>

#include <exception>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_line/argparse.h"
#include "command_line/grammar.h"
#include "command_options.h"
#include "context.h"
#include "fake_transport.h"
#include "url_templates.h"
#include "text/base64.h"
#include "exception.h"

namespace command_test {

inline const std::string kApiUrl = "https://api.test/v5";
inline const std::string kToken = "secret-token";
inline const std::string kQuery = "?access_token=" + kToken;

// A profile with every URL template and a page size of 2, so that short listings already span pages;
// one request at a time, so that the order of the requests is fixed.
inline Json command_profile() {
    return Json{
        {"api_url", kApiUrl},
        {"html_url", "https://web.test"},
        {"headers", {{"Content-Type", "application/json"}}},
        {"requests", {{"retry_times", 1}, {"per_page", 2}, {"timeout", 5}, {"parallel", 1}}},
        {"api", url_templates()},
    };
}

// The user configuration with the stored token; api_type "" leaves the key out.
inline Json user_content(const std::string& api_type = "gitee") {
    Json user{{"token", base64_encode(kToken)}};
    if (!api_type.empty()) user["api_type"] = api_type;
    return user;
}

// The request layer always gets the full profile; the command reads `profile`, which a test may trim.
template <typename Transport = FakeTransport>
class BasicCommandHarness {
public:
    explicit BasicCommandHarness(const Json& user = user_content(), const Json& profile = command_profile())
        : full_profile_("/x/full.yaml", command_profile()),
          profile_("/x/p.yaml", profile),
          user_("/x/u.yaml", user),
          api_(full_profile_, adopt(fake)),
          ctx{user_, profile_, api_, environment_} {}

    // The addresses sent so far, in order.
    std::vector<std::string> urls() const {
        std::vector<std::string> out;
        for (const auto& request : fake->sent) out.push_back(request.url);
        return out;
    }

    Transport* fake = nullptr;

private:
    static std::unique_ptr<HttpTransport> adopt(Transport*& out) {
        auto transport = std::make_unique<Transport>();
        out = transport.get();
        return transport;
    }

    ReadConfYaml full_profile_;
    ReadConfYaml profile_;
    ReadConfYaml user_;
    RequestsApi api_;
    EnvironmentSettings environment_;

public:
    Context ctx;
};

using CommandHarness = BasicCommandHarness<>;

struct Outcome {
    std::string out;
    std::string err;
    std::string failure;  // a BaseCustomException's message, or a diagnostic's text
    bool custom = false;  // the failure was a BaseCustomException
};

// Runs `body` with standard output and standard error captured; a failure is recorded, not thrown.
template <typename Body>
Outcome capture(Body&& body) {
    Outcome outcome;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        body();
    } catch (const BaseCustomException& e) {
        outcome.failure = e.message;
        outcome.custom = true;
    } catch (const std::exception& e) {
        outcome.failure = e.what();
    }
    outcome.out = testing::internal::GetCapturedStdout();
    outcome.err = testing::internal::GetCapturedStderr();
    return outcome;
}

// The options struct of the command reached by `words` ({"show", "issue"}), as the parser fills it:
// the grammar table's defaults, then `given`, values under their destinations (null: not given).
// A name that is no option of the command is refused.
template <typename Options>
Options parsed_options(std::initializer_list<const char*> words, const Json& given = Json::object()) {
    Namespace parsed;
    for (const OptionSpec& option : grammar::command(words).options) parsed.take(option);
    for (const auto& [dest, value] : given.items()) {
        if (!parsed.values.contains(dest)) throw std::invalid_argument("no option " + dest);
        parsed.values[dest] = value;
    }
    return parsed.options<Options>();
}

// Builds the command (its constructor reads the settings) and runs it.
template <typename Command, typename Harness, typename Options>
Outcome run_command(Harness& harness, const Options& options) {
    return capture([&] { Command(options, harness.ctx).run(); });
}

}  // namespace command_test
