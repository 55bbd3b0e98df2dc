// Hexadecimal digits: written in either case, read only where four digits stand.

#include <gtest/gtest.h>

#include <string>

#include "text/hex.h"

namespace {

TEST(Hex, WritesTheLowestDigitsInTheCaseAsked) {
    std::string out;
    // Two digits keep just the low end of 0x1AF; four fill up with a leading zero.
    append_hex(out, 0x1AF, 2);
    append_hex(out, 0x1AF, 4, HexCase::upper);
    append_u_escape(out, 0xD83D);
    // 0xE0001 - 0x10000 is 0xD0001: its upper ten bits, 0x340, give DB40 and its lower ten, 1,
    // give DC01.
    append_u_escape(out, 0xE0001);  // beyond U+FFFF: its surrogate pair
    EXPECT_EQ(out, "af01AF\\ud83d\\udb40\\udc01");
}

TEST(Hex, ReadsFourDigitsOrNothing) {
    struct Case {
        std::string text;
        size_t pos;
        bool read;
        unsigned value;
    };
    // Position 1 of "1234" leaves three digits, and position 9 lies past the end.
    const Case cases[] = {
        {"00aF", 0, true, 0xAF},  {"x12ab", 1, true, 0x12AB}, {"12a", 0, false, 0},
        {"12ag", 0, false, 0},    {"1234", 1, false, 0},      {"1234", 9, false, 0},
    };
    for (const auto& c : cases) {
        unsigned value = 0;
        EXPECT_EQ(read_hex4(c.text, c.pos, value), c.read) << c.text << " at " << c.pos;
        if (c.read) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace
