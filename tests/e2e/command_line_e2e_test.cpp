// The command line end to end beyond the grammar's tables: what each -cmd word needs before any
// request, numbers as they are typed, the two-dash names of the one-dash options and the old
// spellings of choices.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_cases.h"

namespace {

using namespace e2e;

// The usage is compared character by character, line break included, so a new -cmd word or option
// in the parser has to be added here at the same place.
const std::string kIssueUsage =
    "usage: vantle issue [-h] -cmd {create,update,close,open,get,comment,view} [-user USER] [-repo REPO] [-title TITLE] "
    "[-number NUMBER] [-body BODY] [-show] [-j] [-web]\n";
// Differs from the issue usage in its -cmd words and in the options for branches, state and names,
// so the two texts are kept apart and each follows its own parser.
const std::string kPullUsage =
    "usage: vantle pull [-h] -cmd {create,update,close,open,review,test,merge,get,comment,diff,checkout,view} [-user USER] "
    "[-repo REPO] [-title TITLE] [-head HEAD] [-base BASE] [-number NUMBER] [-body BODY] [-state STATE] "
    "[-branch BRANCH] [-name-only] [-show] [-j] [-web]\n";

// A refusal of the command line: nothing sent, the usage and the reason, status 2.
Case refused(const std::string& name, const std::vector<std::string>& args, const std::string& reason) {
    // args must not be empty, and its first word decides the usage: anything but "issue" gets the
    // pull text, so a case for a third command would need a branch of its own here.
    const bool issue = args.front() == "issue";
    return {name, "gitee", {}, args, {}, "",
            (issue ? kIssueUsage : kPullUsage) + "vantle " + args.front() + ": error: " + reason + "\n", 2};
}

// Needs are checked in a fixed order and only the first one lacking is reported: issue get without
// an address names -user although -repo is missing too, and pull create without title, head and
// base names -title. An empty value counts as missing, for -title as for -state. Closing an issue
// needs no -repo: the address is then built from the owner and number alone.
TEST(CommandLineE2E, EachCmdWordGetsWhatItNeedsBeforeAnyRequest) {
    // One leading "#" is dropped from a number before it is checked, and the messages show what is
    // left: "#0" is reported as '0', "#" as an empty value, and "##5" still holds a "#" that
    // cannot go into an address. Issue numbers may hold letters, as in I7, while a pull request
    // number must be a positive integer. When an issue is closed, the repo and title not given are
    // sent as null; pull create leaves the options not given out of its body.
    run_cases({
        refused("issue get without the address", {"issue", "-cmd", "get", "-number", "I9XK2Q"}, "-cmd get needs -user"),
        refused("issue get without -repo", {"issue", "-cmd", "get", "-user", "a", "-number", "5"},
                "-cmd get needs -repo"),
        refused("issue get without -number", {"issue", "-cmd", "get", "-user", "a", "-repo", "b"},
                "-cmd get needs -number"),
        refused("issue create without -title", {"issue", "-cmd", "create", "-user", "a", "-repo", "b"},
                "-cmd create needs -title"),
        refused("issue create with an empty -title", {"issue", "-cmd", "create", "-user", "a", "-title", ""},
                "-cmd create needs -title"),
        refused("issue create without -user", {"issue", "-cmd", "create", "-title", "t"}, "-cmd create needs -user"),
        refused("issue close without -number", {"issue", "-cmd", "close", "-user", "a", "-repo", "b"},
                "-cmd close needs -number"),
        refused("pull create without -head", {"pull", "-cmd", "create", "-user", "a", "-repo", "b", "-title", "t",
                                              "-base", "master"},
                "-cmd create needs -head"),
        refused("pull create without -base", {"pull", "-cmd", "create", "-user", "a", "-repo", "b", "-title", "t",
                                              "-head", "f"},
                "-cmd create needs -base"),
        refused("pull create without -title", {"pull", "-cmd", "create", "-user", "a", "-repo", "b"},
                "-cmd create needs -title"),
        refused("pull review without -state", {"pull", "-cmd", "review", "-user", "a", "-repo", "b", "-number", "3"},
                "-cmd review needs -state"),
        refused("pull test with an empty -state", {"pull", "-cmd", "test", "-user", "a", "-repo", "b", "-number", "3",
                                                   "-state", ""},
                "-cmd test needs -state"),
        refused("pull merge without -number", {"pull", "-cmd", "merge", "-user", "a", "-repo", "b"},
                "-cmd merge needs -number"),
        refused("pull update without -repo", {"pull", "-cmd", "update", "-user", "a", "-number", "3"},
                "-cmd update needs -repo"),
        refused("issue comment without -repo", {"issue", "-cmd", "comment", "-user", "a", "-number", "I7", "-body", "x"},
                "-cmd comment needs -repo"),
        refused("pull comment without -number", {"pull", "-cmd", "comment", "-user", "a", "-repo", "b", "-body", "x"},
                "-cmd comment needs -number"),
        refused("a pull request number is digits", {"pull", "-cmd", "get", "-user", "a", "-repo", "b", "-number", "abc"},
                "argument -number: invalid positive integer: 'abc'"),
        refused("... and not 0", {"pull", "-cmd", "get", "-user", "a", "-repo", "b", "-number", "#0"},
                "argument -number: invalid positive integer: '0'"),
        refused("a lone \"#\" is no number", {"issue", "-cmd", "get", "-user", "a", "-repo", "b", "-number", "#"},
                "argument -number: an empty value cannot go into an address"),
        refused("one \"#\" only is dropped", {"issue", "-cmd", "get", "-user", "a", "-repo", "b", "-number", "##5"},
                "argument -number: the character \"#\" cannot go into an address"),
        {"an issue number's \"#\" is dropped",
         "gitee",
         {{"GET", "/repos/a/b/issues/I7", "{}"}},
         {"issue", "-cmd", "get", "-user", "a", "-repo", "b", "-number", "#I7"},
         gets({"/repos/a/b/issues/I7" + kQuery}),
         "",
         "",
         0},
        {"an issue is closed by its owner and number alone",
         "gitcode",
         {{"PATCH", "/repos/a/issues/I7", "{}"}},
         {"issue", "--cmd=close", "--user", "a", "--number=#I7"},
         {{"PATCH", "/repos/a/issues/I7",
           R"({"access_token": "0123456789abcdef0123456789abcdef", "repo": null, "title": null, "state": "close"})"}},
         "",
         "",
         0},
        {"pull create with everything it needs",
         "gitcode",
         {{"POST", "/repos/a/b/pulls", "{}", 201}},
         {"pull", "-cmd", "create", "--user", "a", "--repo=b", "-title", "t", "-head", "f", "-base", "master"},
         {{"POST", "/repos/a/b/pulls" + kQuery, R"({"title": "t", "head": "f", "base": "master"})"}},
         "",
         "",
         0},
    });
}

// Both ways of giving a value are covered, "--limit 1" and "--owner=src-kestrune", along with the
// one-dash "-name=ann/a". An old spelling is translated before the request, so pushd reaches the
// service as sort=pushed.
TEST(CommandLineE2E, TwoDashNamesAndOldSpellings) {
    // Two repositories, so that --limit 1 has something to cut: the request still asks for
    // per_page=3 and only the output shrinks to src-kestrune/a.
    const std::string repos = R"([{"full_name": "src-kestrune/a", "public": true, "html_url": "u"},)"
                              R"( {"full_name": "src-kestrune/b", "public": true, "html_url": "u"}])";
    // Builds the address of a listing's first page. The tail goes after the page numbers, as in
    // "&page=1&per_page=3&state=open". One page is enough in these cases, because each answer
    // holds fewer than three entries.
    const auto paged = [](const std::string& path, const std::string& tail = "") {
        return path + kQuery + "&page=1&per_page=3" + tail;
    };
    // An empty listing prints a lone line break as text but "[]" without a line break under -j, so
    // the two expected outputs differ on purpose. The -name case expects GET /user before the pull
    // requests, in that order. The misspelt --limt is refused with the usage of the whole program,
    // not that of show, and the hint names the closest option; no request is expected.
    run_cases({
        {"--owner=, --limit and --columns= as their one-dash forms",
         "gitee",
         {{"GET", "/orgs/src-kestrune/repos", repos}},
         {"show", "repo", "--owner=src-kestrune", "--limit", "1", "--columns=full_name"},
         gets({paged("/orgs/src-kestrune/repos")}),
         "src-kestrune/a\n",
         "",
         0},
        {"-name=owner/name",
         "gitee",
         {{"GET", "/user", R"({"login": "ann"})"}, {"GET", "/repos/ann/a/pulls", "[]"}},
         {"show", "pr", "-name=ann/a", "--kestrune", "--state=open"},
         gets({"/user" + kQuery, paged("/repos/ann/a/pulls", "&state=open")}),
         "\n",
         "",
         0},
        {"-s pushed sends pushed",
         "gitee",
         {{"GET", "/user/repos", "[]"}},
         {"show", "proj", "-s", "pushed", "-j"},
         gets({paged("/user/repos", "&sort=pushed")}),
         "[]",
         "",
         0},
        {"the old spelling pushd sends pushed too",
         "gitee",
         {{"GET", "/user/repos", "[]"}},
         {"show", "proj", "--sort=pushd", "-j"},
         gets({paged("/user/repos", "&sort=pushed")}),
         "[]",
         "",
         0},
        {"an unknown two-dash name: the nearest named",
         "gitee",
         {},
         {"show", "issue", "--limt", "2"},
         {},
         "",
         "usage: vantle [-h] [-v] {config,show,fork,issue,pull,status,api} ...\n"
         "vantle: error: unrecognized arguments: --limt 2; did you mean --limit?\n",
         2},
    });
}

}  // namespace
