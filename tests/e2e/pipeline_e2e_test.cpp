// Runs as a pipeline makes them: no terminal, the token and the API type from the environment, a
// home folder the job may not own. A token never goes to a service nobody chose, a folder that is
// not trusted is left alone when nothing is needed from it, and a rate-limit wait is said.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

const std::string kEnvToken = "fedcba9876543210fedcba9876543210";
const std::string kRepos = R"([{"full_name": "kestrune/a", "public": true, "html_url": "u"}])";

// Everything under `home` with its mode and text: what a run may not change.
std::map<std::string, std::string> tree(const fs::path& home) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        std::string seen = std::to_string(static_cast<int>(fs::symlink_status(entry.path()).permissions()));
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            seen += " " + text.str();
        }
        entries[entry.path().string()] = seen;
    }
    return entries;
}

// A folder others may write, holding a configuration with a token of its own.
void untrusted_folder(Sandbox& box) {
    box.set_token(kToken, "gitcode");
    fs::permissions(box.home() / ".vantle", fs::perms(0777));
}

struct PipelineCase {
    std::string name;
    std::function<void(Sandbox&)> setup;
    std::vector<std::string> env;
    std::vector<std::string> args;
    std::vector<std::string> targets;  // the requests the service receives
    std::string out;
    std::string err;  // "{home}" for the home folder
    int status;
};

}  // namespace

TEST(PipelineE2E, TheEnvironmentAloneIsEnoughAndNeverSendsATokenNobodyAimed) {
    const std::string repo_page = "/orgs/kestrune/repos?access_token=" + kEnvToken + "&page=1&per_page=3";
    const std::string untrusted = "{home}/.vantle may be written by group or others; fix it with: chmod go-w {home}/.vantle";
    const std::vector<PipelineCase> cases = {
        {"a token from the environment and no API type anywhere is refused", [](Sandbox&) {},
         {"VANTLE_TOKEN=" + kEnvToken}, {"show", "repo"}, {}, "",
         "Abnormal exit, error: VANTLE_TOKEN is set but no API type is: set VANTLE_API_TYPE to gitee or gitcode\n", 1},
        {"a stored API type keeps its rule",
         [](Sandbox& box) { box.write_user_conf("api_type: gitee\n"); }, {"VANTLE_TOKEN=" + kEnvToken},
         {"show", "repo"}, {repo_page}, "[public]: kestrune/a: u\n", "", 0},
        {"an untrusted folder is left alone when both come from the environment", untrusted_folder,
         {"VANTLE_TOKEN=" + kEnvToken, "VANTLE_API_TYPE=gitee"}, {"show", "repo"}, {repo_page},
         "[public]: kestrune/a: u\n",
         "vantle: " + untrusted +
             "; the token and API type come from VANTLE_TOKEN and VANTLE_API_TYPE, so this run reads and writes "
             "nothing there\n",
         0},
        {"an untrusted folder still stops a run that takes anything from it", untrusted_folder,
         {"VANTLE_TOKEN=" + kEnvToken}, {"show", "repo"}, {}, "", "vantle: error: " + untrusted + "\n", 1},
        {"config never writes into an untrusted folder", untrusted_folder,
         {"VANTLE_TOKEN=" + kEnvToken, "VANTLE_API_TYPE=gitee"}, {"config", "-token", kEnvToken}, {}, "",
         "vantle: " + untrusted +
             "; the token and API type come from VANTLE_TOKEN and VANTLE_API_TYPE, so this run reads and writes "
             "nothing there\nvantle: error: " + untrusted + "\n",
         1},
    };
    for (const PipelineCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService service;
        service.on("GET", "/orgs/kestrune/repos", kRepos);
        Sandbox box(service.base_url());
        c.setup(box);
        const auto before = tree(box.home());
        const RunResult result = box.run(c.args, RunInput{"", c.env});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, replace_all(c.err, "{home}", box.home().string()));
        std::vector<std::string> targets;
        for (const RecordedRequest& request : service.requests()) targets.push_back(request.target);
        EXPECT_EQ(targets, c.targets);
        EXPECT_EQ(tree(box.home()), before) << "nothing written";
    }
}

TEST(PipelineE2E, ARateLimitWaitIsSaidWithoutATerminal) {
    FakeService service;
    service.on("GET", "/orgs/kestrune/repos",
               std::vector<CannedResponse>{{429, "{}", 0, false, {{"Retry-After", "1"}}}, {200, kRepos, 0, false, {}}});
    Sandbox box(service.base_url());
    box.set_token(kToken, "gitee");
    const RunResult result = box.run({"show", "repo"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "[public]: kestrune/a: u\n");
    EXPECT_EQ(result.err, "vantle: rate limited: waiting 1 s before trying again\n");
    EXPECT_EQ(service.requests().size(), 2u);
}
