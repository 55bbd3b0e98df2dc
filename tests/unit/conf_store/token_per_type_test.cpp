// A token per API type in the user configuration, and the account that reads it: which key holds
// which type's token, what a switch moves, and the order in which the environment, the file and
// the keyring are asked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conf_store/account.h"
#include "conf_store/keyring.h"
#include "conf_store/own_profile.h"
#include "conf_store/stored_tokens.h"
#include "exception.h"
#include "text/base64.h"

namespace {

Json yaml_map(const char* text) { return Json::parse(text); }

TEST(StoredTokens, TokenHoldsTheStoredTypesTokenAndEachOtherTypeHasItsOwnKey) {
    struct Case {
        const char* conf;
        const char* api_type;
        const char* key;
    };
    const Case cases[] = {
        {R"({"api_type": "gitee"})", "gitee", "token"},
        {R"({"api_type": "gitee"})", "gitcode", "gitcode_token"},
        {R"({"api_type": "gitcode"})", "gitee", "gitee_token"},
        // No stored type, or one of another spelling, reads as gitcode, as the profile's choice does.
        {R"({})", "gitcode", "token"},
        {R"({})", "gitee", "gitee_token"},
        {R"({"api_type": "Gitee"})", "gitcode", "token"},
        {R"({"api_type": 7})", "gitee", "gitee_token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.conf) + " " + c.api_type);
        EXPECT_EQ(token_key(yaml_map(c.conf), c.api_type), c.key);
    }
}

TEST(StoredTokens, ASwitchMovesEachTokenToItsTypesKeyAndKeepsTheOtherEntriesInPlace) {
    struct Case {
        const char* name;
        const char* before;
        const char* api_type;
        const char* after;
    };
    const Case cases[] = {
        {"both stored: they trade places", R"({"token": "E", "x": 1, "api_type": "gitee", "gitcode_token": "C"})",
         "gitcode", R"({"token": "C", "x": 1, "api_type": "gitcode", "gitee_token": "E"})"},
        {"the new type has none in the file (its token may be in the keyring)",
         R"({"token": "E", "api_type": "gitee"})", "gitcode", R"({"api_type": "gitcode", "gitee_token": "E"})"},
        {"the old type had none in the file", R"({"api_type": "gitee", "gitcode_token": "C"})", "gitcode",
         R"({"api_type": "gitcode", "token": "C"})"},
        {"the same type: nothing moves", R"({"token": "E", "api_type": "gitee", "gitcode_token": "C"})", "gitee",
         R"({"token": "E", "api_type": "gitee", "gitcode_token": "C"})"},
        {"a stale key of the old type is replaced", R"({"token": "E", "api_type": "gitee", "gitee_token": "old"})",
         "gitcode", R"({"api_type": "gitcode", "gitee_token": "E"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json conf = yaml_map(c.before);
        make_current(conf, c.api_type);
        EXPECT_EQ(conf.dump(), yaml_map(c.after).dump());
    }
}

TEST(StoredTokens, ANewTokenTakesTheTokensPlaceAndAFirstFileHoldsTheTokenFirst) {
    struct Case {
        const char* before;
        const char* api_type;
        const char* after;
    };
    const Case cases[] = {
        {R"({})", "gitee", R"({"token": "N", "api_type": "gitee"})"},
        {R"({"x": 1})", "gitcode", R"({"x": 1, "token": "N", "api_type": "gitcode"})"},
        {R"({"token": "E", "api_type": "gitee"})", "gitee", R"({"token": "N", "api_type": "gitee"})"},
        {R"({"token": "E", "api_type": "gitee", "gitcode_token": "C"})", "gitcode",
         R"({"token": "N", "api_type": "gitcode", "gitee_token": "E"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " " + c.api_type);
        Json conf = yaml_map(c.before);
        make_current(conf, c.api_type, "N");
        EXPECT_EQ(conf.dump(), yaml_map(c.after).dump());
    }
}

// A keyring that answers as told and counts the lookups.
class ScriptedKeyring final : public Keyring {
public:
    explicit ScriptedKeyring(KeyringAnswer answer) : answer_(std::move(answer)) {}
    KeyringAnswer lookup(std::string_view api_type) const override {
        asked.emplace_back(api_type);
        return answer_;
    }
    KeyringAnswer store(std::string_view, std::string_view) const override { return answer_; }
    KeyringAnswer clear(std::string_view) const override { return answer_; }
    mutable std::vector<std::string> asked;

private:
    KeyringAnswer answer_;
};

std::string failure_of(const Account& account) {
    try {
        (void)account.token();
    } catch (const BaseCustomException& e) {
        return e.message;
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(AccountTokenSources, TheEnvironmentThenTheFileThenTheKeyringOfTheRunsType) {
    using S = KeyringAnswer::State;
    const std::string gitee64 = base64_encode("E");
    struct Case {
        const char* name;
        Json conf;
        EnvironmentSettings environment;
        KeyringAnswer keyring;
        Account::TokenSource source;
        std::string token;                // when there is one
        std::vector<std::string> asked;  // the keyring's lookups
        std::string failure;              // when there is none
    };
    const std::vector<Case> cases = {
        {"the file's token: the keyring is not asked", {{"token", gitee64}, {"api_type", "gitee"}}, {},
         {S::done, "K", ""}, Account::TokenSource::file, "E", {}, ""},
        {"the environment's token: neither file nor keyring", {{"token", gitee64}, {"api_type", "gitee"}},
         {"V", ""}, {S::done, "K", ""}, Account::TokenSource::environment, "V", {}, ""},
        {"none in the file: the keyring's", {{"api_type", "gitee"}}, {}, {S::done, "K", ""},
         Account::TokenSource::keyring, "K", {"gitee"}, ""},
        {"the environment's type asks for its own token",
         {{"token", gitee64}, {"api_type", "gitee"}}, {"", "gitcode"}, {S::done, "C", ""},
         Account::TokenSource::keyring, "C", {"gitcode"}, ""},
        {"the other type's key in the file", {{"token", gitee64}, {"api_type", "gitee"}, {"gitcode_token", base64_encode("C")}},
         {"", "gitcode"}, {S::done, "K", ""}, Account::TokenSource::file, "C", {}, ""},
        {"none anywhere: the stored type's message", {{"api_type", "gitee"}}, {}, {S::absent, "", ""},
         Account::TokenSource::none, "", {"gitee"}, "read config failed: 'token'"},
        {"none for the environment's type: not the other type's token",
         {{"token", gitee64}, {"api_type", "gitee"}}, {"", "gitcode"}, {S::unavailable, "", "no bus"},
         Account::TokenSource::none, "", {"gitcode"},
         "no gitcode token is stored (VANTLE_API_TYPE names gitcode): store one with `vantle config -token - "
         "-api-type gitcode`"},
        {"a keyring that does not answer in time says so", {{"api_type", "gitee"}}, {}, {S::timed_out, "", ""},
         Account::TokenSource::none, "", {"gitee"},
         "no gitee token in /h/.vantle/conf.yaml, and the keyring did not answer within 300 ms"},
        {"a token in the keyring that is not UTF-8", {{"api_type", "gitee"}}, {}, {S::done, "a\xff", ""},
         Account::TokenSource::keyring, "", {"gitee"}, "the token in the keyring is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadConfYaml user_conf("/h/.vantle/conf.yaml", c.conf);
        const ScriptedKeyring keyring(c.keyring);
        const Account account(user_conf, c.environment, &keyring);
        EXPECT_TRUE(keyring.asked.empty()) << "asked before the token was needed";
        EXPECT_EQ(account.token_source(), c.source);
        EXPECT_EQ(failure_of(account), c.failure);
        if (c.failure.empty()) {
            EXPECT_EQ(account.token(), c.token);
        }
        EXPECT_EQ(keyring.asked, c.asked) << "the keyring is asked once at most";
    }
}

TEST(OwnProfile, OverridesTheInstalledProfileKeyByKey) {
    const Json installed = Json::parse(R"({"version": "1", "api_url": "https://a", "html_url": "https://h",
        "headers": {"Accept": "json", "X": "1"}, "requests": {"per_page": 20, "timeout": 5},
        "api": {"user": "/user", "orgs_repos": "/orgs/{}/repos"}})");
    const Json own = Json::parse(R"({"api_url": "http://mirror", "headers": {"X": "2", "Y": "3"},
        "requests": {"per_page": 5}, "api": {"user": "/me"}, "html_url": "http://web"})");
    const Json expected = Json::parse(R"({"version": "1", "api_url": "http://mirror", "html_url": "http://web",
        "headers": {"Accept": "json", "X": "2", "Y": "3"}, "requests": {"per_page": 5, "timeout": 5},
        "api": {"user": "/me", "orgs_repos": "/orgs/{}/repos"}})");
    EXPECT_EQ(profile_over(installed, own).dump(), expected.dump());
    // A value of another kind replaces the installed one whole.
    EXPECT_EQ(profile_over(installed, Json::parse(R"({"headers": "none"})"))["headers"], "none");
}

}  // namespace
