/*
 * Checks how described shortens a long value and that the result stays valid UTF-8.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "text/described.h"
#include "text/utf8.h"

// A quoted value is cut to 80 bytes at most, never inside a character.
TEST(Described, CutsLongValuesAtACharacter) {
    const std::string cjk = "\xe4\xb8\xad";  // three bytes
    std::string forty_cjk;
    for (int i = 0; i < 40; ++i) forty_cjk += cjk;
    std::string twenty_five_cjk;
    for (int i = 0; i < 25; ++i) twenty_five_cjk += cjk;
    // The three dots count toward the 80 bytes: 81 letters keep 77. Of the three-byte characters
    // 25 fit, 75 + 3 = 78, where one more would make 81.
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
