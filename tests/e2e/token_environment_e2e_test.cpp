// The token and the API type from the environment (VANTLE_TOKEN, VANTLE_API_TYPE) against the
// stored ones: which wins, that no configuration file is needed, and that the token stays hidden.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_cases.h"
#include "sandbox.h"
#include "text/base64.h"

using namespace e2e;

namespace {

// Runs the program with tokens and API types held by the environment, the user configuration, both
// or neither, and checks the exact requests, output and exit status of each run. Because kEnvToken
// differs from kToken, the token in a request's query shows which source supplied it. The
// successful rows are built by created_issues, whose sort word likewise shows which API type was
// in force. The last test turns this round: `config` writes its own arguments and leaves the
// environment's values out.
const std::string kEnvToken = "fedcba9876543210fedcba9876543210";

// `show issue -filter created` sends the token twice and says the API type by its sort word.
Case created_issues(const std::string& name, const std::string& stored_type, const std::string& token,
                    const std::string& sort_word) {
    // Both requests must carry the same token, so it is put into the query once and shared by the
    // two expected addresses.
    const std::string query = "?access_token=" + token;
    // The expected addresses name the sort word in full: gitee is asked for `sort=created` and
    // gitcode for `sort=created_at`, so a run that picked the wrong type fails here even when its
    // token is right.
    return {name,
            stored_type,
            {{"GET", "/user", R"({"login": "ann"})"}, {"GET", "/user/issues", "[]"}},
            {"show", "issue", "-filter", "created"},
            gets({"/user" + query, "/user/issues" + query + "&page=1&per_page=3&state=all&sort=" + sort_word +
                                       "&direction=desc&filter=created"}),
            "\n",
            "",
            0};
}

}  // namespace

TEST(TokenEnvironmentE2E, TheEnvironmentStandsOverTheStoredSettings) {
    const std::string token_env = "VANTLE_TOKEN=" + kEnvToken;
    // Each row holds the environment, whether settings are stored before the run, and the case
    // itself. A variable set to the empty string counts as unset, so that row sends the stored
    // kToken with gitcode's sort word. In the 401 row `/user` is requested three times with the
    // same token and `/user/issues` never, since the first answer was not accepted.
    run_environment_cases({
        {{}, true, created_issues("the stored token and type", "gitee", kToken, "created")},
        {{token_env, "VANTLE_API_TYPE=gitee"},
         false,
         created_issues("the environment alone, no configuration file", "", kEnvToken, "created")},
        {{token_env},
         false,
         {"no API type anywhere: refused before anything is sent", "", {}, {"show", "issue"}, {}, "",
          "Abnormal exit, error: VANTLE_TOKEN is set but no API type is: set VANTLE_API_TYPE to gitee or gitcode\n",
          1}},
        {{token_env},
         true,
         created_issues("the environment's token, the stored type", "gitee", kEnvToken, "created")},
        {{"VANTLE_API_TYPE=gitcode"},
         true,
         {"the environment's type with only the other type's token stored: refused, nothing sent", "gitee", {},
          {"show", "issue", "-filter", "created"}, {}, "",
          "Abnormal exit, error: no gitcode token is stored (VANTLE_API_TYPE names gitcode): store one with "
          "`vantle config -token - -api-type gitcode`\n",
          1}},
        {{"VANTLE_TOKEN=", "VANTLE_API_TYPE="},
         true,
         created_issues("empty variables leave the stored ones", "gitcode", kToken, "created_at")},
        {{token_env, "VANTLE_API_TYPE=gitcode"},
         false,
         {"a refused request (every attempt) hides the environment's token",
          "",
          {{"GET", "/user", R"({"message": "401 Unauthorized"})", 401}},
          {"show", "issue", "-filter", "created", "-j"},
          gets({"/user?access_token=" + kEnvToken, "/user?access_token=" + kEnvToken,
                "/user?access_token=" + kEnvToken}),
          "",
          "Abnormal exit, error: request http://127.0.0.1:{port}/user?access_token=*** failed: status code: 401: "
          "reason: Unauthorized\n",
          1}},
        {{"VANTLE_TOKEN=tok\xff", "VANTLE_API_TYPE=gitee"},
         false,
         {"a token that is not UTF-8 is named by where it came from", "", {}, {"show", "repo"}, {}, "",
          "vantle: error: VANTLE_TOKEN is not UTF-8 text\n", 1}},
        {{"VANTLE_API_TYPE=Gitee"},
         true,
         {"a misspelt API type is refused before anything is sent",
          "gitee",
          {},
          {"show", "issue"},
          {},
          "",
          "vantle: error: VANTLE_API_TYPE must be gitee or gitcode, not \"Gitee\"\n",
          1}},
        {{}, false, {"neither: the stored token is missing", "", {}, {"show", "repo"}, {}, "",
                     kNoToken, 1}},
    });
}

// `config` stores what it is given, whatever the environment holds.
TEST(TokenEnvironmentE2E, ConfigIgnoresTheEnvironment) {
    Sandbox box;
    const RunResult result = box.run({"config", "-token", kToken, "-api-type", "gitcode"},
                                     {"", {"VANTLE_TOKEN=" + kEnvToken, "VANTLE_API_TYPE=gitee"}});
    EXPECT_EQ(result.status, 0) << result.err;
    // The whole file is compared. Taking either value from the environment would change a line:
    // kEnvToken would give another base64 text, and its type would give `api_type: gitee`.
    EXPECT_EQ(box.read_user_conf(), "token: " + base64_encode(kToken) + "\napi_type: gitcode\n");
}
