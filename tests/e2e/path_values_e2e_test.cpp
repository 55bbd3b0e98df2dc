// Option values that go into an address path stay in their place: one that could leave it is
// refused before any request, naming the option and the character.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"

namespace {

using namespace e2e;

// A command line whose `option` goes into a path, with every other option of it plain.
struct PathOption {
    // Appended together with the value under test after args, so it must not appear in args as
    // well.
    std::string option;
    std::vector<std::string> args;  // without the option
};

// Each row leaves out exactly the option it tests, so a refusal can come from that option alone.
// The first word of args is the command and labels the trace, so args must not be empty.
const std::vector<PathOption> kPathOptions = {
    {"-user", {"fork", "-repo", "b"}},
    {"-repo", {"fork", "-user", "a"}},
    {"-user", {"issue", "-cmd", "get", "-repo", "b", "-number", "5"}},
    {"-repo", {"issue", "-cmd", "get", "-user", "a", "-number", "5"}},
    {"-number", {"issue", "-cmd", "update", "-user", "a", "-repo", "b"}},
    {"-user", {"pull", "-cmd", "merge", "-repo", "b", "-number", "7"}},
    {"-repo", {"pull", "-cmd", "merge", "-user", "a", "-number", "7"}},
    {"-number", {"pull", "-cmd", "merge", "-user", "kestrune", "-repo", "a"}},
};

struct Refused {
    std::string value;
    std::string reason;  // after "argument <option>: "
};

// Two forms of message are covered. A value that is wrong as a whole, such as ".." or "..;x", is
// quoted in full; otherwise the first offending character is named, so "7/../../../b/pulls/9" is
// refused for its "/". A slash would start a new segment, "?" a query and "#" a fragment, and "%"
// could hide any of them, as %2F does a slash. Space and control characters are given by code
// point: the two bytes C2 85 are one character, U+0085.
const std::vector<Refused> kRefusedSegments = {
    {"", "an empty value cannot go into an address"},
    {".", "\".\" cannot go into an address"},
    {"..", "\"..\" cannot go into an address"},
    // A service that drops a segment's ";" parameters before it resolves ".." reads these as "..".
    {"..;x", "\"..;x\" cannot go into an address"},
    {".;", "\".;\" cannot go into an address"},
    {"7/../../../b/pulls/9", "the character \"/\" cannot go into an address"},
    {"5?state=open", "the character \"?\" cannot go into an address"},
    {"5#x", "the character \"#\" cannot go into an address"},
    {"x%2F..%2Fy", "the character \"%\" cannot go into an address"},
    {"a\\b", "the character \"\\\" cannot go into an address"},
    {"a b", "the character U+0020 cannot go into an address"},
    {"a\tb", "the character U+0009 cannot go into an address"},
    {"a\x7f", "the character U+007F cannot go into an address"},
    {"a\xc2\x85", "the character U+0085 cannot go into an address"},
};

// Runs the command against a fresh service and home folder and expects a usage error: status 2,
// nothing on standard output, the reason at the end of the error output and no request received.
void expect_refused(const std::vector<std::string>& args, const std::string& option, const std::string& reason) {
    FakeService service;
    Sandbox box(service.base_url());
    // With a token stored, a run that sends nothing can't be explained by a missing token, which
    // would end with status 1 instead.
    box.set_token(kToken, "gitee");
    const RunResult result = box.run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // Only the end is compared, so whatever the program writes before ": error: argument" is left
    // open.
    EXPECT_TRUE(result.err.ends_with(": error: argument " + option + ": " + reason + "\n")) << result.err;
    EXPECT_TRUE(service.requests().empty());
}

// Crosses the 8 path options with the 14 refused values, 112 runs in all, so an option that skips
// the check shows up by name in the trace.
TEST(PathValues, EachRefusedCharacterInEachPathOption) {
    for (const PathOption& path_option : kPathOptions) {
        for (const Refused& refused : kRefusedSegments) {
            SCOPED_TRACE(path_option.args[0] + " " + path_option.option + " '" + refused.value + "'");
            // A fresh copy for each value; the table is const and earlier values must not pile up
            // on the command line.
            std::vector<std::string> args = path_option.args;
            args.push_back(path_option.option);
            // A word of its own, so that the empty value still reaches the program as an empty
            // argument.
            args.push_back(refused.value);
            expect_refused(args, path_option.option, refused.reason);
        }
    }
}

// The value is split at its first slash: "kestrune/a/b" gives the owner kestrune and the name a/b,
// which is then refused for its slash. Each part passes the same checks as a plain path option,
// with "the owner: " or "the name: " before the reason.
TEST(PathValues, TheRepositoryOfShowPrIsOwnerSlashName) {
    const std::string whole = "a repository is named owner/name, with one \"/\" between two non-empty parts";
    // Both parts of "..;/..;" are bad and the owner is the one reported, so it is checked first.
    // Without any slash there are no parts to name, and the message describes the whole form.
    const std::vector<Refused> refused = {
        {"kestrune", whole},
        {"/a", "the owner: an empty value cannot go into an address"},
        {"kestrune/", "the name: an empty value cannot go into an address"},
        {"kestrune/a/b", "the name: the character \"/\" cannot go into an address"},
        {"../a", "the owner: \"..\" cannot go into an address"},
        {"..;/..;", "the owner: \"..;\" cannot go into an address"},
        {"kestrune/a?state=open", "the name: the character \"?\" cannot go into an address"},
        {"kestrune/a%2Fb", "the name: the character \"%\" cannot go into an address"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.value);
        expect_refused({"show", "pr", "-name", r.value}, "-name", r.reason);
    }
}

// What may stand in a path still goes there, byte for byte (the transport encodes what is not
// ASCII); an empty -name of show pr still means every repository.
TEST(PathValues, PlainValuesReachTheirPlace) {
    // Both show pr rows ask for /user before they list anything, so both need this answer.
    const std::string user = R"({"login":"ann"})";
    // The ü is the bytes C3 BC in UTF-8 and arrives as %C3%BC, while ".", "-", "_" and "~" stay as
    // they are. For a pull request a leading "#" is dropped, so "#7" becomes 7, although "5#x" is
    // refused above. An empty listing still prints a newline.
    const std::vector<Case> cases = {
        {"an issue number with letters and a name beyond ASCII", "gitee",
         {{"GET", "/repos/a.b/%C3%BCber-x_y~/issues/I7", "{}", 200}},
         {"issue", "-cmd", "get", "-user", "a.b", "-repo", "über-x_y~", "-number", "I7"},
         gets({"/repos/a.b/%C3%BCber-x_y~/issues/I7" + kQuery}),
         "", "", 0},
        {"a pull request number of digits, its \"#\" dropped", "gitee",
         {{"PUT", "/repos/a.b/%C3%BCber-x_y~/pulls/7/merge", "{}", 200}},
         {"pull", "-cmd", "merge", "-user", "a.b", "-repo", "über-x_y~", "-number", "#7"},
         {{"PUT", "/repos/a.b/%C3%BCber-x_y~/pulls/7/merge",
           R"({"merge_method": "merge", "access_token": "0123456789abcdef0123456789abcdef"})"}},
         "", "", 0},
        {"an empty -name lists every repository", "gitee",
         {{"GET", "/user", user}, {"GET", "/user/repos", "[]"}},
         {"show", "pr", "-name", ""},
         gets({"/user" + kQuery, "/user/repos" + kQuery + "&page=1&per_page=3"}),
         "\n", "", 0},
        {"a -name of owner/name", "gitee",
         {{"GET", "/user", user}, {"GET", "/repos/kestrune/a/pulls", "[]"}},
         {"show", "pr", "-name", "kestrune/a"},
         gets({"/user" + kQuery, "/repos/kestrune/a/pulls" + kQuery + "&page=1&per_page=3&state=all"}),
         "\n", "", 0},
    };
    run_cases(cases);
}

}  // namespace
