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

namespace {

// A listing of one repository named `full_name`, in the mode `mode` adds ("" for plain lines).
Case one_repository(const std::string& name, const std::string& full_name, const std::string& mode,
                    const std::string& out) {
    std::vector<std::string> args = {"show", "repo"};
    if (!mode.empty()) args.push_back(mode);
    const std::string body = R"([{"full_name": ")" + full_name + R"(", "public": true, "html_url": "u"}])";
    return {name + (mode.empty() ? "" : ", " + mode), "gitee", {{"GET", page_target(1), body}}, args,
            gets({page_target(1)}), out, "", 0};
}

// The plain line and the table of one repository whose name is shown as `shown`, `width` columns.
std::string plain_line(const std::string& shown) { return "[public]: " + shown + ": u\n"; }

std::string table(const std::string& shown, long long width) {
    const auto column = static_cast<size_t>(std::max<long long>(width, 9)) + 1;  // "full_name" is 9 wide
    return std::string(MAGENTA) + "state    full_name" + std::string(column - 9, ' ') + "url" + RESET + "\n" + GREEN +
           "[public] " + RESET + shown + std::string(column - static_cast<size_t>(width), ' ') + "u\n";
}

}  // namespace

// Format characters and the line and paragraph separators hide or move text: a listing shows each
// by its code, in plain lines and in the table; JSON escapes them as it escapes all that is not ASCII.
TEST(DisplayWidthE2E, InvisibleCharactersAreShownByTheirCode) {
    const struct {
        std::string name;
        std::string full_name;
        std::string shown;
    } names[] = {
        {"hidden text in tag characters", "a/x\U000E0001\U000E0068\U000E0069\U000E007F",
         "a/x\\udb40\\udc01\\udb40\\udc68\\udb40\\udc69\\udb40\\udc7f"},
        {"a soft hyphen and the separators", "a/b\u00ad\u2028c\u2029", "a/b\\u00ad\\u2028c\\u2029"},
        {"invisible operators and other formats", "a/\u2061\u2064\u180e\u206a\ufff9", "a/\\u2061\\u2064\\u180e\\u206a\\ufff9"},
    };
    std::vector<Case> cases;
    for (const auto& n : names) {
        cases.push_back(one_repository(n.name, n.full_name, "", plain_line(n.shown)));
        cases.push_back(one_repository(n.name, n.full_name, "-p", table(n.shown, static_cast<long long>(n.shown.size()))));
    }
    cases.push_back(one_repository("tag characters in JSON", "a/x\U000E0001", "-j",
                                   R"([{"full_name": "a/x\udb40\udc01", "public": true, "html_url": "u"}])"));
    run_cases(cases);
}

// A cell from the service is bounded in bytes as well as in columns: characters of no column count
// toward a cut at 4096 bytes, marked "…" as the cut at 200 columns is; JSON keeps the value whole.
TEST(DisplayWidthE2E, CellsOfFewColumnsAndManyBytesAreCut) {
    const auto times = [](const std::string& piece, size_t n) {
        std::string text;
        for (size_t i = 0; i < n; ++i) text += piece;
        return text;
    };
    const std::string cut = "\u2026";
    // 3 bytes and columns of "a/e", then 2 bytes and no column a mark: 2045 marks fill 4093 bytes.
    const std::string marks = "a/e" + times("\u0301", 100000);
    const std::string marks_shown = "a/e" + times("\u0301", 2045) + cut;
    // 3 bytes and no column a joiner: 1363 of them after "a/" fill 4091 bytes.
    const std::string joiners = "a/" + times("\u200d", 50000);
    const std::string joiners_shown = "a/" + times("\u200d", 1363) + cut;
    run_cases({
        one_repository("a letter under 100,000 combining marks", marks, "", plain_line(marks_shown)),
        one_repository("a letter under 100,000 combining marks", marks, "-p", table(marks_shown, 4)),
        one_repository("a letter under 100,000 combining marks", marks, "-j",
                       R"([{"full_name": "a/e)" + times("\\u0301", 100000) + R"(", "public": true, "html_url": "u"}])"),
        one_repository("50,000 zero-width joiners", joiners, "", plain_line(joiners_shown)),
        one_repository("50,000 zero-width joiners", joiners, "-p", table(joiners_shown, 3)),
    });
}
