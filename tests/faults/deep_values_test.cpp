// Values nested without end, end to end: whatever shows an answer as JSON (a listing in every
// mode, `get`, `-show` after a write) either refuses a value nested past the reader's 1,024
// levels with one line, or shows it, and never recurses its way off the stack.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_cases.h"

using namespace e2e;

namespace {

// `levels` maps, each the value of "a" in the one around it, holding 1.
std::string nested_maps(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += R"({"a": )";
    text += "1";
    return text + std::string(static_cast<size_t>(levels), '}');
}

const std::string kRepos = "/orgs/kestrune/repos";
const std::string kFirstPage = kRepos + kQuery + "&page=1&per_page=3";
const std::string kDeep = nested_maps(20000);

// The line for the answer at `path`, whose query holds the token and then `tail`.
std::string too_deep(const std::string& path, const std::string& tail = "") {
    return "vantle: error: the answer of http://127.0.0.1:{port}" + path + "?access_token=***" + tail +
           " is nested more than 1024 levels deep\n";
}

TEST(DeepValues, ValuesNestedPastTheBoundAreRefusedOrShownNeverRecursed) {
    const std::string close_body =
        R"({"access_token": ")" + kToken + R"(", "repo": "b", "title": null, "state": "closed"})";
    const std::vector<std::string> get_issue = {"issue", "-cmd", "get", "-user", "a", "-repo", "b", "-number", "1"};
    std::vector<std::string> get_issue_shown = get_issue;
    get_issue_shown.push_back("-show");
    const std::vector<std::string> get_pull = {"pull", "-cmd", "get", "-user", "a", "-repo", "b", "-number", "3", "-show"};
    // Within the bound, `get` writes the whole value back in its compact form.
    std::string within;
    for (int i = 0; i < 1023; ++i) within += R"({"a": )";
    within += "1" + std::string(1023, '}');
    std::vector<Case> cases = {
        {"issue get", "gitee", {{"GET", "/repos/a/b/issues/1", kDeep}}, get_issue,
         gets({"/repos/a/b/issues/1" + kQuery}), "", too_deep("/repos/a/b/issues/1"), 1},
        {"issue get -show", "gitee", {{"GET", "/repos/a/b/issues/1", kDeep}}, get_issue_shown,
         gets({"/repos/a/b/issues/1" + kQuery}), "", too_deep("/repos/a/b/issues/1"), 1},
        {"pull get -show", "gitee", {{"GET", "/repos/a/b/pulls/3", kDeep}}, get_pull,
         gets({"/repos/a/b/pulls/3" + kQuery}), "", too_deep("/repos/a/b/pulls/3"), 1},
        {"a list nested past the bound", "gitee", {{"GET", "/repos/a/b/pulls/3", std::string(20000, '[') + std::string(20000, ']')}},
         get_pull, gets({"/repos/a/b/pulls/3" + kQuery}), "", too_deep("/repos/a/b/pulls/3"), 1},
        {"issue get -show at the bound", "gitee", {{"GET", "/repos/a/b/issues/1", nested_maps(1023)}}, get_issue_shown,
         gets({"/repos/a/b/issues/1" + kQuery}), within + "\n", "", 0},
        // A write that succeeded stays a success: its answer is shown as received.
        {"issue close -show", "gitee", {{"PATCH", "/repos/a/issues/1", kDeep}},
         {"issue", "-cmd", "close", "-user", "a", "-repo", "b", "-number", "1", "-show"},
         {{"PATCH", "/repos/a/issues/1", close_body}}, kDeep + "\n", "", 0},
    };
    for (const std::vector<std::string>& mode :
         std::vector<std::vector<std::string>>{{}, {"-p"}, {"-j"}, {"-j", "-p"}}) {
        std::vector<std::string> args = {"show", "repo"};
        args.insert(args.end(), mode.begin(), mode.end());
        cases.push_back({"show repo " + (mode.empty() ? std::string("lines") : mode.back()), "gitee",
                         {{"GET", kFirstPage, "[" + kDeep + "]"}}, args, gets({kFirstPage}), "",
                         too_deep(kRepos, "&page=1&per_page=3"), 1});
    }
    run_cases(cases);
}

}  // namespace
