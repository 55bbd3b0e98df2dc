// Faults found by fuzzing and by the fault tests, each kept here as a plain case.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "command_harness.h"
#include "show/repos.h"
#include "text/base64.h"
#include "api/token.h"
#include "conf_store/account.h"
#include "conf_store/read_conf_yaml.h"
#include "api/requests_api.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- tokens in diagnostics

TEST(HardeningSecrets, TheWholeTokenIsMaskedWhateverItHolds) {
    const std::string base = "https://api.test/v5/user/issues";
    const std::vector<std::string> tokens = {"a&b", "x&page=9&per_page=1", "t&access_token=u", "&", "ok"};
    for (const auto& token : tokens) {
        SCOPED_TRACE(token);
        ASSERT_EQ(decode_auth(base64_encode(token)), token);
        EXPECT_EQ(hide_token(base + "?access_token=" + token + "&page=1&per_page=3", token, Holding::address),
                  base + "?access_token=***&page=1&per_page=3");
        EXPECT_EQ(hide_token(base + "?access_token=" + token, token, Holding::address), base + "?access_token=***");
    }
}

TEST(HardeningSecrets, DiagnosticsLoseTheTokenAndItsStoredForm) {
    const std::string token = "Zq7-distinctive-secret";
    EXPECT_EQ(hide_token("text: {\"echo\": \"" + token + "\", \"b64\": \"" + base64_encode(token) + "\"}", token),
              "text: {\"echo\": \"***\", \"b64\": \"***\"}");
    EXPECT_EQ(hide_token("nothing secret", token), "nothing secret");
    // A message's query values have no bounds: what follows a masked address stays.
    const std::string refused = "request h?access_token=*** failed: status code: 404: text: access_token=x y";
    EXPECT_EQ(hide_token(refused, token), refused);
    EXPECT_EQ(hide_token("Abnormal exit, error: a", "a"), "Abnormal exit, error: a") << "a short token spares words";
}

TEST(HardeningSecrets, EveryFormAServiceCanQuoteIsHidden) {
    const std::string token = "gc+SECRET&x#y=z/w\"q\\é";
    const std::vector<std::string> forms = {
        token,
        base64_encode(token),
        "gc%2BSECRET%26x%23y%3Dz%2Fw%22q%5C%C3%A9",
        "gc%2bSECRET%26x%23y%3dz%2fw%22q%5c%c3%a9",
        "gc+SECRET&x#y=z/w\\\"q\\\\é",         // JSON, as it is
        "gc+SECRET&x#y=z/w\\\"q\\\\\\u00e9",    // JSON, beyond ASCII escaped
        "gc+SECRET&x#y=z\\/w\\\"q\\\\\\u00e9",  // JSON, "/" escaped too
    };
    for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        EXPECT_EQ(hide_token("message: " + form + ".", token), "message: ***.");
    }
    // The query carries it percent-encoded; the address hides it there too.
    const std::string query = token_query(token);
    EXPECT_EQ(query, "?access_token=gc%2BSECRET%26x%23y%3Dz%2Fw%22q%5C%C3%A9");
    EXPECT_EQ(hide_token("h/user" + query + "&page=1", token, Holding::address), "h/user?access_token=***&page=1");
}

TEST(HardeningSecrets, DecodingLeavesNothingBehind) {
    // Hiding goes by the token handed over, never by one decoded earlier.
    const std::string token = "Zq7-distinctive-secret";
    decode_auth(base64_encode(token));
    EXPECT_EQ(hide_token("echo " + token, ""), "echo " + token);
}

// ---------------------------------------------------------------- service answers

TEST(HardeningAnswers, NumbersBeyondADoubleAreQuotedAsReceived) {
    // The reading code let its range error through instead of the listing's own diagnostic.
    command_test::CommandHarness harness;
    harness.fake->on("GET", command_test::kApiUrl + "/orgs/kestrune/repos", "[1e999]");
    const auto outcome = command_test::run_command<Repos>(harness, command_test::parsed_options<ShowReposOptions>({"show", "repo"}));
    EXPECT_FALSE(outcome.custom);
    EXPECT_EQ(outcome.failure, "an item of the service's answer is not a map: 1e999");
    EXPECT_EQ(outcome.out, "");
}

TEST(HardeningAnswers, LongValuesInDiagnosticsAreCutShort) {
    command_test::CommandHarness harness;
    harness.fake->on("GET", command_test::kApiUrl + "/orgs/kestrune/repos",
                     Json::array({std::string(100000, 'x')}).dump());
    const auto outcome = command_test::run_command<Repos>(harness, command_test::parsed_options<ShowReposOptions>({"show", "repo"}));
    EXPECT_EQ(outcome.failure, "an item of the service's answer is not a map: \"" + std::string(76, 'x') + "...");
}

}  // namespace

namespace {

// The reader keeps places in an answer as 32-bit offsets: the bound on an answer's size is below
// 4 GiB whatever the profile says.
TEST(HardeningAnswers, TheBoundOnAnAnswerStaysBelowFourGiB) {
    const std::string refused = "the setting 'max_answer_mib' of the service profile must be an integer from 1 to 4095";
    for (const Json& value : {Json(4096), Json(1LL << 22), Json(0), Json(-1), Json(2.5), Json("512")}) {
        Json conf = command_test::command_profile();
        conf["requests"]["max_answer_mib"] = value;
        const ReadConfYaml profile("/x/p.yaml", conf);
        try {
            RequestsApi api(profile, std::make_unique<FakeTransport>());
            ADD_FAILURE() << "accepted " << value.dump();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), refused) << value.dump();
        }
    }
    Json conf = command_test::command_profile();
    conf["requests"]["max_answer_mib"] = 4095;
    const ReadConfYaml profile("/x/p.yaml", conf);
    EXPECT_NO_THROW(RequestsApi(profile, std::make_unique<FakeTransport>()));
}

}  // namespace
