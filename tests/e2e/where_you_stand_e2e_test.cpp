// Where the user stands fills the repository in: -user and -repo from the git remote of the
// current folder, and all three of -user, -repo and -number from an item's web address. The
// sandbox's web host is http://html.invalid.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "git_repos.h"
#include "sandbox.h"
#include "terminal.h"

namespace fs = std::filesystem;

namespace {

using namespace e2e;

// Checks how the program fills in an owner, a repository and a number that the command line leaves
// out. Each Stand row sets up a folder, perhaps a git work tree with remotes, runs the program
// inside it, and compares the one request sent, or none, with the expected one. One test varies
// the remotes and another varies the web address given to -number. The last test checks that the
// notice about the remote used appears on a terminal and not in a script's standard error.
const std::string kPull = R"({"number":7})";

struct Stand {
    std::string name;
    std::vector<std::pair<std::string, std::string>> remotes;  // name, address; no work tree when empty
    // This flag alone decides whether `git init` runs, so a work tree without remotes is possible
    // too. A row with remotes needs it true, since `git remote add` works only inside a
    // repository.
    bool work_tree;
    std::vector<std::string> args;
    std::string target;  // the one GET the run sends; "" when it sends none
    // Only the end is compared, so a row can leave out the start of a long message. An empty
    // string matches any standard error.
    std::string err_end;  // the end of standard error
    int status;
};

void run_stands(const std::vector<Stand>& cases) {
    for (const Stand& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService service;
        // Both routes belong to o/r, the repository that each successful row must arrive at. The
        // answer's content plays no part, as the rows are judged by the request, the status and
        // standard error.
        service.on("GET", "/repos/o/r/pulls/7", kPull);
        service.on("GET", "/repos/o/r/issues/I7X", kPull);
        Sandbox box(service.base_url());
        box.set_token(kToken, "gitee");
        const fs::path work = box.home() / "work";
        // The folder is made even for rows without a work tree, because the run starts in it.
        fs::create_directories(work);
        if (c.work_tree) git_in(work, "init --quiet");
        // The remotes are added in the order of the row. The quotes keep the address as one word,
        // so it must not contain a single quote itself.
        for (const auto& [name, address] : c.remotes) git_in(work, "remote add " + name + " '" + address + "'");
        const RunResult result = box.run(c.args, RunInput{"", {}, work});
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_TRUE(result.err.ends_with(c.err_end)) << result.err;
        std::vector<std::string> targets;
        for (const auto& r : service.requests()) targets.push_back(r.method + " " + r.target);
        // The list is compared as a whole: a refused row must have sent nothing, and a successful
        // one exactly this GET, with no second request.
        EXPECT_EQ(targets, c.target.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{"GET " + c.target + kQuery});
    }
}

// It names neither -user nor -repo, so both have to come from the git remote.
const std::vector<std::string> kGet = {"pull", "-cmd", "get", "-number", "7"};

}  // namespace

TEST(WhereYouStandE2E, TheRepositoryComesFromTheGitRemote) {
    // The host is compared without regard to case, and `upstream` is taken before `origin`
    // although it is added later. A remote that does not fit is passed over, and the run then ends
    // as if no -user had been given. In `o/...git` the ending `.git` is cut off and `..` remains
    // as the name, which would climb out of its place in the request's path, so it is refused
    // before anything is sent.
    run_stands({
        {"http address", {{"origin", "http://html.invalid/o/r.git"}}, true, kGet, "/repos/o/r/pulls/7", "", 0},
        {"https address without .git, a last slash", {{"origin", "https://html.invalid/o/r/"}}, true, kGet,
         "/repos/o/r/pulls/7", "", 0},
        {"ssh address", {{"origin", "ssh://git@html.invalid/o/r.git"}}, true, kGet, "/repos/o/r/pulls/7", "", 0},
        {"scp-like address", {{"origin", "git@HTML.invalid:o/r.git"}}, true, kGet, "/repos/o/r/pulls/7", "", 0},
        {"upstream before origin", {{"origin", "git@html.invalid:a/b.git"}, {"upstream", "git@html.invalid:o/r.git"}},
         true, kGet, "/repos/o/r/pulls/7", "", 0},
        {"the only remote, whatever its name", {{"mine", "git@html.invalid:o/r.git"}}, true, kGet,
         "/repos/o/r/pulls/7", "", 0},
        {"two remotes, neither upstream nor origin", {{"a", "git@html.invalid:o/r.git"}, {"b", "git@html.invalid:x/y"}},
         true, kGet, "", "-cmd get needs -user\n", 2},
        {"a remote on another host", {{"origin", "https://elsewhere.invalid/o/r.git"}}, true, kGet, "",
         "-cmd get needs -user\n", 2},
        {"a remote of more than owner and name", {{"origin", "https://html.invalid/o/r/x.git"}}, true, kGet, "",
         "-cmd get needs -user\n", 2},
        {"no remote", {}, true, kGet, "", "-cmd get needs -user\n", 2},
        {"no work tree", {}, false, kGet, "", "-cmd get needs -user\n", 2},
        {"-user given: the remote is not asked", {{"origin", "git@html.invalid:o/r.git"}}, true,
         {"pull", "-cmd", "get", "-number", "7", "-user", "o"}, "", "-cmd get needs -repo\n", 2},
        {"a remote's name that would leave its path segment is refused", {{"origin", "git@html.invalid:o/...git"}},
         true, kGet, "", "argument -repo: \"..\" cannot go into an address\n", 2},
        {"issue: the remote fills both", {{"origin", "git@html.invalid:o/r.git"}}, true,
         {"issue", "-cmd", "get", "-number", "I7X"}, "/repos/o/r/issues/I7X", "", 0},
    });
}

TEST(WhereYouStandE2E, TheNumberTakesTheItemsWebAddress) {
    // Builds a `pull -cmd get` command line around the number, with any further options after it.
    const auto pull = [](const std::string& number, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"pull", "-cmd", "get", "-number", number};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // The query, the fragment and the last slash are dropped, so `/o/r/pulls/7/?a=1#note` still
    // gives number 7. Options may repeat what the address says but not contradict it. In the
    // message for `-user x` nothing follows `-repo`, because that option was not given. A pull
    // request number must be digits, so `7a` is refused, while the issue number `I7X` is accepted.
    run_stands({
        {"a pull request's address", {}, false, pull("http://html.invalid/o/r/pulls/7"), "/repos/o/r/pulls/7", "", 0},
        {"with a query, a fragment and a last slash", {}, false, pull("https://html.invalid/o/r/pulls/7/?a=1#note"),
         "/repos/o/r/pulls/7", "", 0},
        {"an issue's address", {}, false, {"issue", "-cmd", "get", "-number", "http://html.invalid/o/r/issues/I7X"},
         "/repos/o/r/issues/I7X", "", 0},
        {"the same -user and -repo as the address", {}, false,
         pull("http://html.invalid/o/r/pulls/7", {"-user", "o", "-repo", "r"}), "/repos/o/r/pulls/7", "", 0},
        {"a -user other than the address's", {}, false, pull("http://html.invalid/o/r/pulls/7", {"-user", "x"}), "",
         "argument -number: the address names o/r, not -user x -repo \n", 2},
        {"an issue's address for a pull request", {}, false, pull("http://html.invalid/o/r/issues/7"), "",
         "argument -number: 'http://html.invalid/o/r/issues/7' is not the address of one of the service's pulls "
         "(http://html.invalid/OWNER/REPO/pulls/NUMBER)\n",
         2},
        {"another host", {}, false, pull("https://elsewhere.invalid/o/r/pulls/7"), "",
         "is not the address of one of the service's pulls (http://html.invalid/OWNER/REPO/pulls/NUMBER)\n", 2},
        {"a pull request number that is not digits", {}, false, pull("http://html.invalid/o/r/pulls/7a"), "",
         "argument -number: invalid positive integer: '7a'\n", 2},
        {"the address wins over the remote", {{"origin", "git@html.invalid:a/b.git"}}, true,
         pull("http://html.invalid/o/r/pulls/7"), "/repos/o/r/pulls/7", "", 0},
    });
}

// A person is told which remote was used; a script reads nothing more.
TEST(WhereYouStandE2E, ATerminalIsToldWhichRemote) {
    FakeService service;
    service.on("GET", "/repos/o/r/pulls/7", kPull);
    Sandbox box(service.base_url());
    box.set_token(kToken, "gitee");
    const fs::path work = box.home() / "work";
    fs::create_directories(work);
    git_in(work, "init --quiet");
    git_in(work, "remote add origin git@html.invalid:o/r.git");
    // The `cd` runs in the terminal's shell before the program, which makes the work tree its
    // current folder.
    const std::string shown = run_on_terminal(box, "pull -cmd get -number 7", "cd " + work.string() + " && ");
    // The text is compared whole, so the notice must be all that the terminal shows.
    EXPECT_EQ(without_carriage_returns_of_line_ends(shown), "vantle: -user o -repo r from the git remote 'origin'\n");
    // The same command in the same folder, this time with standard error captured, must write
    // nothing there.
    EXPECT_EQ(box.run({"pull", "-cmd", "get", "-number", "7"}, RunInput{"", {}, work}).err, "");
}
