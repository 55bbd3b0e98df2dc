// What differs between the services: the rules object of each API type, and the one test that
// chooses it.

#include <gtest/gtest.h>

#include <string>

#include "conf_store/service_rules.h"

namespace {

struct Expected {
    const char* api_type;
    const char* name;
    const char* profile;
    TokenPlace write_token;
    const char* close_state;
    const char* open_state;
    const char* sort_suffix;
    bool checks_token_form;
};

TEST(ServiceRules, EachApiTypeHasItsOwnRules) {
    const Expected cases[] = {
        {"gitee", "gitee", "gitee-conf.yaml", TokenPlace::body, "closed", "open", "", true},
        {"gitcode", "gitcode", "gitcode-conf.yaml", TokenPlace::query, "close", "reopen", "_at", false},
        // Only the exact text is gitee: the stored type is read as it stands.
        {"", "gitcode", "gitcode-conf.yaml", TokenPlace::query, "close", "reopen", "_at", false},
        {"Gitee", "gitcode", "gitcode-conf.yaml", TokenPlace::query, "close", "reopen", "_at", false},
        {"gitee ", "gitcode", "gitcode-conf.yaml", TokenPlace::query, "close", "reopen", "_at", false},
    };
    for (const Expected& c : cases) {
        const ServiceRules& rules = rules_for(c.api_type);
        SCOPED_TRACE(std::string("api type '") + c.api_type + "'");
        EXPECT_EQ(rules.name, c.name);
        EXPECT_EQ(rules.profile, c.profile);
        EXPECT_EQ(rules.write_token, c.write_token);
        EXPECT_EQ(rules.close_state, c.close_state);
        EXPECT_EQ(rules.open_state, c.open_state);
        EXPECT_EQ(rules.sort_suffix, c.sort_suffix);
        EXPECT_EQ(rules.token_form != nullptr, c.checks_token_form);
    }
    EXPECT_TRUE(is_api_type("gitee"));
    EXPECT_TRUE(is_api_type("gitcode"));
    EXPECT_FALSE(is_api_type("Gitee"));
    EXPECT_FALSE(is_api_type(""));
}

TEST(ServiceRules, GiteeTokensAre32LowerCaseHexDigits) {
    const auto form = rules_for("gitee").token_form;
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form("0123456789abcdef0123456789abcdef"));
    for (const char* bad : {"0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                            "0123456789ABCDEF0123456789abcdef", "0123456789abcdeg0123456789abcdef", ""})
        EXPECT_FALSE(form(bad)) << bad;
}

}  // namespace
