/*
 * Turns tables of expected runs into gtest checks. Both public runners pass their rows one at a
 * time to run_case, which scripts a new FakeService, points a new Sandbox at its address, runs the
 * command line there and compares status, output and requests. No state passes from one row to the
 * next.
 */
#include "e2e_cases.h"

#include <gtest/gtest.h>

#include <tuple>

#include "fake_service.h"
#include "sandbox.h"

namespace e2e {

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a `to` that contains `from` is not expanded
    // again. `from` must not be empty, since an empty string matches at every position and the
    // loop would not end.
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

std::vector<Request> gets(const std::vector<std::string>& targets) {
    std::vector<Request> requests;
    for (const auto& target : targets) requests.push_back(Request{"GET", target, ""});
    return requests;
}

namespace {

using Sent = std::tuple<std::string, std::string, std::string>;  // method, target, body

void run_case(const Case& c, const std::vector<std::string>& env = {}, bool stored = true) {
    SCOPED_TRACE(c.name);
    FakeService service;
    for (const auto& a : c.answers)
        service.on(a.method, a.target, std::vector<CannedResponse>{CannedResponse{a.status, a.body, 0, false, a.headers}});
    Sandbox box(service.base_url());
    if (stored) box.set_token(kToken, c.api_type);

    const RunResult result =
        env.empty() && c.stdin_text.empty() ? box.run(c.args) : box.run(c.args, RunInput{c.stdin_text, env});

    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    if (c.err != "*") {
        EXPECT_EQ(result.err, replace_all(c.err, "{port}", std::to_string(service.port())));
    }
    std::vector<Sent> received;
    for (const auto& r : service.requests()) received.emplace_back(r.method, r.target, r.body);
    std::vector<Sent> wanted;
    for (const auto& r : c.requests) wanted.emplace_back(r.method, r.target, r.body);
    // Comparing whole vectors makes an extra, missing or reordered request fail the case.
    EXPECT_EQ(received, wanted);
}

}  // namespace

void run_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) run_case(c);
}

void run_environment_cases(const std::vector<EnvironmentCase>& cases) {
    for (const auto& c : cases) run_case(c.run, c.env, c.stored);
}

}  // namespace e2e
