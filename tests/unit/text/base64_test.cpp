/*
 * Checks that base64_encode writes padded text and that decode_auth turns it back, skipping blanks
 * and line feeds, and throws std::runtime_error on malformed input.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "api/token.h"
#include "conf_store/account.h"
#include "text/base64.h"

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
        std::string compact = encoded;
        std::erase(compact, ' ');
        EXPECT_EQ(base64_encode(text), compact);
        EXPECT_EQ(decode_auth(encoded), text) << "blanks are skipped";
    }
    EXPECT_EQ(decode_auth("Zm9v\nYmFy\n"), "foobar");
}

TEST(Base64, RejectsMalformedTokens) {
    // In order: a lone fifth digit, padding left out, a digit after the padding, and one padding
    // sign too many.
    for (const char* bad : {"Zm9vY", "QQ", "Zg=x", "Zg===", "/w=="}) {  // the last is byte 0xFF: not UTF-8
        EXPECT_THROW(decode_auth(bad), std::runtime_error) << bad;
    }
}
