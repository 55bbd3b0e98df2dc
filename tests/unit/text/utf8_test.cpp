#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "text/described.h"
#include "text/simdjson_library.h"
#include "text/utf8.h"

// The program's own check (files, command lines) and simdjson's (answers) draw the same line: at
// the edges of each sequence length, surrogates, overlong forms, U+10FFFF and stray bytes.
TEST(Utf8, TheOwnCheckAgreesWithSimdjsons) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"plain \xe4\xb8\xad \xf0\x9f\x98\x80", true},
        {std::string("nul \0 inside", 12), true},
        {"\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf", true},
        {"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", true},
        {"\xed\x9f\xbf\xee\x80\x80", true},  // either side of the surrogates
        {"\xff", false},
        {"\x80", false},                      // a continuation byte without a lead
        {"\xc0\xaf", false},                 // overlong, two bytes
        {"\xc1\xbf", false},
        {"\xe0\x9f\xbf", false},            // overlong, three bytes
        {"\xf0\x8f\xbf\xbf", false},       // overlong, four bytes
        {"\xe4\xb8", false},                 // cut short
        {"a\xf0\x9f\x98", false},
        {"\xed\xa0\x80", false},            // a surrogate half
        {"\xed\xbf\xbf", false},
        {"\xf4\x90\x80\x80", false},       // past U+10FFFF
        {"\xf8\x88\x80\x80\x80", false},  // a five-byte form
        {"\xe4\x41\xad", false},            // a lead followed by a plain byte
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(is_valid_utf8(text), valid) << described(text);
        EXPECT_EQ(is_valid_utf8_answer(text), valid) << described(text);
        const std::string long_text = std::string(100, 'x') + text;  // past simdjson's short-text path
        EXPECT_EQ(is_valid_utf8(long_text), valid) << described(text);
        EXPECT_EQ(is_valid_utf8_answer(long_text), valid) << described(text);
    }
}
