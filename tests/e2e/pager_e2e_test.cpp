// The pager on a terminal: long output of a listing or `api` goes through it once complete, short
// or piped output is written as before. A recording script stands in for the pager, on a
// pseudo-terminal of a set size.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"
#include "terminal.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// A JSON map of `members` members: `api -p` prints it on members + 2 lines.
std::string map_of(int members) {
    std::string text = "{";
    for (int i = 0; i < members; ++i) text += (i ? ", " : "") + ("\"k" + std::to_string(i) + "\": " + std::to_string(i));
    return text + "}";
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Paging : ::testing::Test {
    Paging() : box(service.base_url()) {
        service.on("GET", "/repos/a/tall", map_of(30));  // 32 lines
        service.on("GET", "/repos/a/short", map_of(5));  // 7 lines
        service.on("GET", "/repos/a/huge", map_of(20000));
        service.on("GET", "/orgs/kestrune/repos",
                   R"([{"full_name": "kestrune/a", "public": true, "html_url": "u"},
                       {"full_name": "kestrune/b", "public": false, "html_url": "v"}])");
        box.set_token(kToken, "gitee");
        std::ofstream(pager) << "#!/bin/sh\nprintf '%s' \"$LESS\" > '" << home() << "/pager_env'\ncat > '" << home()
                             << "/paged'\n";
        fs::permissions(pager, fs::perms::owner_all);
    }
    std::string home() const { return box.home().string(); }
    // The run on a terminal of `rows` rows; its status follows what the terminal showed.
    std::string on_terminal(const std::string& args, unsigned rows, const std::string& env) {
        fs::remove(box.home() / "paged");
        fs::remove(box.home() / "pager_env");
        return without_carriage_returns_of_line_ends(run_on_terminal(
            box, args + "; echo status=$?", "stty rows " + std::to_string(rows) + " cols 80; ",
            replace_all(env, "{pager}", pager.string())));
    }
    std::string piped(const std::vector<std::string>& args) const { return box.run(args).out; }

    FakeService service;
    Sandbox box;
    fs::path pager = box.home() / "pager.sh";
};

TEST_F(Paging, OnlyTallOutputOnATerminalGoesThroughThePager) {
    struct Case {
        std::string name;
        std::string args;
        unsigned rows;
        std::string env;
        bool paged;
        std::string less = "FRX";  // LESS as the pager saw it
    };
    const std::vector<Case> cases = {
        {"taller than the terminal: VANTLE_PAGER, with LESS=FRX", "api repos/a/tall -p", 10, "VANTLE_PAGER={pager}", true},
        {"LESS of the user's is kept", "api repos/a/tall -p", 10, "VANTLE_PAGER={pager} LESS=X", true, "X"},
        {"PAGER when VANTLE_PAGER is unset", "api repos/a/tall -p", 10, "PAGER={pager}", true},
        {"a pager of a command line, with its own arguments", "api repos/a/tall -p", 10,
         "VANTLE_PAGER=\"{pager} -x\"", true},
        {"a listing too", "show repo -p", 2, "PAGER={pager}", true},
        {"a pager's failing status is not the command's", "api repos/a/tall -p", 10,
         "VANTLE_PAGER=\"{pager}; exit 4\"", true},
        {"as tall as the terminal: written directly", "api repos/a/tall -p", 32, "VANTLE_PAGER={pager}", false},
        {"shorter: written directly", "api repos/a/short -p", 10, "VANTLE_PAGER={pager}", false},
        {"a long line wraps: taller than its one line", "api repos/a/tall", 1, "VANTLE_PAGER={pager}", true},
        {"an empty VANTLE_PAGER: no pager, PAGER not asked", "api repos/a/tall -p", 10,
         "VANTLE_PAGER= PAGER={pager}", false},
        {"cat: no pager", "api repos/a/tall -p", 10, "VANTLE_PAGER=\" cat \" PAGER={pager}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args;
        std::istringstream words(c.args);
        for (std::string word; words >> word;) args.push_back(word);
        const std::string output = piped(args);
        ASSERT_FALSE(output.empty());

        const std::string shown = on_terminal(c.args, c.rows, c.env);

        EXPECT_EQ(shown, (c.paged ? "" : output) + "status=0\n");
        EXPECT_EQ(fs::exists(box.home() / "paged"), c.paged);
        if (c.paged) {
            EXPECT_EQ(read_file(box.home() / "paged"), output);
            EXPECT_EQ(read_file(box.home() / "pager_env"), c.less);
        }
    }
}

TEST_F(Paging, PipedOutputNeverGoesThroughThePager) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"api", "repos/a/tall", "-p"}, {"show", "repo", "-p"}}) {
        const RunResult result = box.run(args, RunInput{"", {"VANTLE_PAGER=" + pager.string()}});
        EXPECT_EQ(result.status, 0);
        EXPECT_FALSE(result.out.empty());
        EXPECT_FALSE(fs::exists(box.home() / "paged"));
    }
}

// A pager that is not there, or quits before the end, leaves the command's outcome alone; a command
// that fails opens no pager.
TEST_F(Paging, MissingEarlyQuitAndFailure) {
    const std::string tall = piped({"api", "repos/a/tall", "-p"});
    const std::string missing = on_terminal("api repos/a/tall -p", 10, "VANTLE_PAGER=/nonexistent/pager");
    EXPECT_TRUE(missing.ends_with(tall + "status=0\n")) << missing;

    // Far more than a pipe holds: the pager's end is seen while the text is being written.
    const std::string quit = on_terminal("api repos/a/huge -p", 10, "VANTLE_PAGER=\"head -n 2\"");
    EXPECT_EQ(quit, "{\n  \"k0\": 0,\nstatus=0\n");

    const std::string failed = on_terminal("api repos/a/none -p", 2, "VANTLE_PAGER={pager}");
    EXPECT_TRUE(failed.ends_with("status=1\n")) << failed;
    EXPECT_NE(failed.find("404"), std::string::npos) << failed;
    EXPECT_FALSE(fs::exists(box.home() / "paged"));
}

// The pager is the user's program, but the token of a run given in VANTLE_TOKEN is not its business.
TEST_F(Paging, TheTokenStaysOutOfThePagersEnvironment) {
    const fs::path dump = box.home() / "env_dump.sh";
    std::ofstream(dump) << "#!/bin/sh\nenv > '" << home() << "/pager_seen'\ncat > /dev/null\n";
    fs::permissions(dump, fs::perms::owner_all);
    const std::string token = "fedcba9876543210fedcba9876543210";
    const std::string shown = on_terminal("api repos/a/tall -p", 10,
                                          "VANTLE_PAGER=" + dump.string() + " VANTLE_TOKEN=" + token +
                                              " VANTLE_API_TYPE=gitee");
    EXPECT_EQ(shown, "status=0\n");
    const std::string seen = read_file(box.home() / "pager_seen");
    EXPECT_NE(seen.find("VANTLE_API_TYPE=gitee"), std::string::npos) << seen;
    EXPECT_EQ(seen.find(token), std::string::npos) << seen;
    ASSERT_FALSE(service.requests().empty());
    EXPECT_NE(service.requests().back().target.find(token), std::string::npos) << "the run used that token";
}

}  // namespace
