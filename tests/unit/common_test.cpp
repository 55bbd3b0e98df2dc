/*
 * Checks small text helpers that work without files or network: Base64 in both directions, path
 * templates, UTF-8 validation and the shortening of quoted values. The tests share no state and
 * can run in any order. Most run literal inputs through a helper and compare the exact result,
 * with malformed input expected to throw or be refused.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "utils/address.h"
#include "utils/common.h"

TEST(Base64, EncodesAndDecodes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"0123456789abcdef0123456789abcdef", "MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWY="},
        {"\xe4\xb8\xad?>", "5Lit Pz4="},
    };
    for (const auto& [text, encoded] : cases) {
        // The last row has a blank inside its encoded text. The encoder never writes one, so it is
        // removed for that comparison, while the decoder gets the text as it stands.
        std::string compact = encoded;
        std::erase(compact, ' ');
        EXPECT_EQ(base64_encode(text), compact);
        EXPECT_EQ(decode_auth(encoded), text) << "blanks are skipped";
    }
    EXPECT_EQ(decode_auth("Zm9v\nYmFy\n"), "foobar");
}

TEST(Base64, RejectsMalformedTokens) {
    for (const char* bad : {"Zm9vY", "QQ", "Zg=x", "Zg===", "/w=="}) {  // the last is byte 0xFF: not UTF-8
        EXPECT_THROW(decode_auth(bad), std::runtime_error) << bad;
    }
}

// Surplus values are ignored but a missing one throws, and values go in as they are, without any
// escaping.
TEST(FillTemplate, FillsPlaceholdersInOrder) {
    EXPECT_EQ(fill_template("/repos/{}/{}/pulls/{}", {"a", "b", "7"}), "/repos/a/b/pulls/7");
    EXPECT_EQ(fill_template("/repos/{}/pulls", {"kestrune/alpha"}), "/repos/kestrune/alpha/pulls");
    EXPECT_EQ(fill_template("/user", {"unused"}), "/user");
    EXPECT_EQ(fill_template("/orgs/{}/repos", {"a b?c"}), "/orgs/a b?c/repos");
    EXPECT_THROW(fill_template("/repos/{}/{}", {"only"}), std::runtime_error);
}

TEST(Utf8, Validates) {
    EXPECT_TRUE(is_valid_utf8("plain \xe4\xb8\xad \xf0\x9f\x98\x80"));
    // In order: a byte that never occurs, an overlong form of `/`, a character cut short, and a
    // surrogate.
    for (const char* bad : {"\xff", "\xc0\xaf", "\xe4\xb8", "\xed\xa0\x80"}) EXPECT_FALSE(is_valid_utf8(bad)) << bad;
}

// A quoted value is cut to 80 bytes at most, never inside a character.
TEST(Described, CutsLongValuesAtACharacter) {
    const std::string cjk = "\xe4\xb8\xad";  // three bytes
    std::string forty_cjk;
    for (int i = 0; i < 40; ++i) forty_cjk += cjk;
    std::string twenty_five_cjk;
    for (int i = 0; i < 25; ++i) twenty_five_cjk += cjk;
    // The dots take 3 of the 80 bytes and leave 77: 25 three-byte characters fill 75, and with a
    // leading `a` 76, where one more would not fit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {std::string(80, 'x'), std::string(80, 'x')},
        {std::string(81, 'x'), std::string(77, 'x') + "..."},
        {forty_cjk, twenty_five_cjk + "..."},
        {"a" + forty_cjk, "a" + twenty_five_cjk + "..."},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(described(text), expected) << text;
        EXPECT_TRUE(is_valid_utf8(described(text))) << text;
    }
}
