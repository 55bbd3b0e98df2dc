// gitee and gitcode side by side in the user configuration (no keyring answers in the sandbox): a
// token per type, `config -api-type` alone switching, `VANTLE_API_TYPE` picking a type and its
// token for one run. Each row is a step of one user's story.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"
#include "text/base64.h"

using namespace e2e;

namespace {

// Plays a list of steps against one sandbox and one fake service, so the configuration file that a
// step leaves is what the next one starts from. The order of the steps therefore matters, unless a
// step writes its own file first. The current type's token stands under `token` and the other
// type's under a key with its type in front, and a switch swaps the two.
struct Step {
    std::string name;
    // Without a value the file stays as the previous step left it.
    std::optional<std::string> conf_before;  // written before the step
    std::vector<std::string> env;
    std::vector<std::string> args;
    // The placeholder is replaced by the sandbox's home folder before the comparison, since that
    // path is known only at run time.
    std::string err;  // "{home}"
    int status;
    std::vector<std::string> sent;  // the token of each request the service received
    std::string conf_after;
};

void run_steps(const std::vector<Step>& steps) {
    FakeService service;
    service.on("GET", "/user", R"({"login": "ann"})");
    Sandbox box(service.base_url());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.conf_before) box.write_user_conf(*s.conf_before);
        // The service outlives the step, so earlier requests would otherwise be counted as sent by
        // this one.
        service.clear_requests();
        const RunResult result = box.run(s.args, RunInput{"", s.env});
        EXPECT_EQ(result.status, s.status);
        EXPECT_EQ(result.err, replace_all(s.err, "{home}", box.home().string()));
        std::vector<std::string> sent;
        // Keeps what follows the first `=`: `/user?access_token=gitcode-token` gives
        // `gitcode-token`. A target with no `=` is kept whole, because npos + 1 wraps to 0, and so
        // shows up in the failed comparison.
        for (const auto& r : service.requests()) sent.push_back(r.target.substr(r.target.find('=') + 1));
        EXPECT_EQ(sent, s.sent);
        EXPECT_EQ(box.read_user_conf(), s.conf_after);
    }
}

TEST(TokenPerTypeE2E, BothServicesSideBySideTheSwitchAndTheEnvironmentsType) {
    const std::string gitcode_token = "gitcode-token";
    // Written without a type in front, so that `"gitee_" + e` gives the `gitee_token: ...` line
    // for the time when gitee is not the current type.
    const std::string e = "token: " + base64_encode(kToken);
    const std::string c = "token: " + base64_encode(gitcode_token);
    const std::vector<std::string> api_user = {"api", "user"};
    run_steps({
        {"gitee's token", {}, {}, {"config", "-token", kToken, "-api-type", "gitee"}, stored_in_file("gitee"), 0, {},
         e + "\napi_type: gitee\n"},
        {"gitcode's keeps gitee's", {}, {}, {"config", "-token", gitcode_token, "-api-type", "gitcode"},
         stored_in_file("gitcode"), 0, {}, c + "\napi_type: gitcode\ngitee_" + e + "\n"},
        {"a run sends the stored type's token", {}, {}, api_user, "", 0, {gitcode_token},
         c + "\napi_type: gitcode\ngitee_" + e + "\n"},
        {"VANTLE_API_TYPE picks gitee and its token for one run", {}, {"VANTLE_API_TYPE=gitee"}, api_user, "", 0,
         {kToken}, c + "\napi_type: gitcode\ngitee_" + e + "\n"},
        {"-api-type alone switches, and says nothing to a script", {}, {}, {"config", "-api-type", "gitee"}, "", 0, {},
         e + "\napi_type: gitee\ngitcode_" + c + "\n"},
        {"the switched type's token is sent", {}, {}, api_user, "", 0, {kToken}, e + "\napi_type: gitee\ngitcode_" + c + "\n"},
        {"a switch to a type with no stored token is refused with the hint", e + "\napi_type: gitee\n", {},
         {"config", "-api-type", "gitcode"},
         "Abnormal exit, error: no gitcode token is stored: store one with `vantle config -token - -api-type gitcode`\n", 1,
         {}, e + "\napi_type: gitee\n"},
        {"a file of one token reads as before: token is the stored type's", e + "\napi_type: gitee\n",
         {"VANTLE_API_TYPE=gitee"}, api_user, "", 0, {kToken}, e + "\napi_type: gitee\n"},
    });
}

}  // namespace
