// Display widths end to end: the service's names in every script line up in the `-p` table and
// pass unchanged in plain lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "constants/vocabulary.h"
#include "e2e_cases.h"

using namespace e2e;

namespace {

struct Named {
    std::string what;
    std::string full_name;
    long long width;  // in terminal columns
};

const std::vector<Named> kNames = {
    {"ASCII", "a/ascii", 7},
    {"CJK", "a/\u4e2d\u6587", 6},
    {"full-width punctuation", "a/\u4fee\u590d\uff1a\u5d29\u6e83\uff0c", 14},
    {"kana", "a/\u304b\u30ab", 6},
    {"Hangul", "a/\ud55c\uae00", 6},
    {"a combining mark", "a/e\u0301", 3},
    {"a ZWJ emoji", "a/\U0001F468\u200d\U0001F469\u200d\U0001F467", 4},
};

const std::string kRepos = "/orgs/kestrune/repos";

std::string page_target(size_t page) {
    return kRepos + kQuery + "&page=" + std::to_string(page) + "&per_page=3";
}

// The names in pages of the sandbox's three.
std::vector<Answer> pages() {
    std::vector<Answer> answers;
    for (size_t first = 0; first < kNames.size(); first += 3) {
        std::string body = "[";
        for (size_t i = first; i < std::min(first + 3, kNames.size()); ++i)
            body += std::string(i > first ? ", " : "") + R"({"full_name": ")" + kNames[i].full_name +
                    R"(", "public": true, "html_url": "u"})";
        answers.push_back({"GET", page_target(first / 3 + 1), body + "]"});
    }
    return answers;
}

}  // namespace

TEST(DisplayWidthE2E, TableColumnsLineUpInEveryScript) {
    const std::string G = GREEN, M = MAGENTA, X = RESET;
    // The widest name is 14 columns: the name column is 15 wide.
    std::string pretty = M + "state    full_name      url" + X + "\n";
    std::string plain;
    for (const Named& n : kNames) {
        pretty += G + "[public] " + X + n.full_name + std::string(static_cast<size_t>(15 - n.width), ' ') + "u\n";
        plain += "[public]: " + n.full_name + ": u\n";
    }
    std::vector<Case> cases;
    for (const bool is_pretty : {false, true}) {
        std::vector<std::string> args = {"show", "repo"};
        if (is_pretty) args.push_back("-p");
        cases.push_back({is_pretty ? "pretty" : "plain", "gitee", pages(), args,
                         gets({page_target(1), page_target(2), page_target(3)}), is_pretty ? pretty : plain, "", 0});
    }
    run_cases(cases);
}
