/*
 * Checks, byte for byte, what the two JSON writers produce: json_text from a Json value, compact
 * or indented, and append_json_text straight from received text. Each test walks a table and
 * compares whole strings, so one changed space, escape or digit fails the row. Received text must
 * pass is_json_text before it reaches append_json_text. For the large maps, small builder
 * functions grow the received text and the wanted text together, so the two cannot drift apart.
 */
#include <gtest/gtest.h>

#include "json/json_grammar.h"
#include "json/json_text.h"

#include <algorithm>
#include <functional>
#include <string>

namespace {

// One value and its exact text in both forms. Scalars and empty containers read the same in both,
// since there is nothing to break over lines.
struct JsonCase {
    const char* name;
    Json value;
    const char* compact;
    const char* indented;
};

// The compact form puts a space after each comma and colon; the indented one uses two spaces per
// level. A surrogate pair is worked out from the code point less 0x10000: U+1F600 leaves 0xF600,
// whose upper bits 0x3D give d83d and whose lower ten bits 0x200 give de00. Whole floats keep
// ".0", and exponents have at least two digits, so 1e-5 reads 1e-05.
TEST(JsonText, WritesBothForms) {
    const std::vector<JsonCase> cases = {
        {"empty list", Json::array(), "[]", "[]"},
        {"empty map", Json::object(), "{}", "{}"},
        {"scalars", Json::array({true, false, nullptr, 42, -7}), "[true, false, null, 42, -7]",
         "[\n  true,\n  false,\n  null,\n  42,\n  -7\n]"},
        {"keys keep their order", Json::parse(R"({"z": 1, "a": {"k": []}, "m": {}})"),
         R"({"z": 1, "a": {"k": []}, "m": {}})", "{\n  \"z\": 1,\n  \"a\": {\n    \"k\": []\n  },\n  \"m\": {}\n}"},
        {"non-ASCII as lower-case escapes", Json("h\xc3\xa9 \xe4\xb8\xad\xef\xbc\x8c"), "\"h\\u00e9 \\u4e2d\\uff0c\"",
         "\"h\\u00e9 \\u4e2d\\uff0c\""},
        {"beyond U+FFFF as a surrogate pair", Json("\xf0\x9f\x98\x80"), "\"\\ud83d\\ude00\"", "\"\\ud83d\\ude00\""},
        {"quote, backslash, controls; slash kept", Json("a\"b\\c/d\n\t\x01"), R"("a\"b\\c/d\n\t\u0001")",
         R"("a\"b\\c/d\n\t\u0001")"},
        {"shortest round-trip floats", Json::array({0.1, 1.0, 1e16, 1e-5, 2.5e-7, 123456.789}),
         "[0.1, 1.0, 1e+16, 1e-05, 2.5e-07, 123456.789]",
         "[\n  0.1,\n  1.0,\n  1e+16,\n  1e-05,\n  2.5e-07,\n  123456.789\n]"},
        {"nested lists", Json::parse("[[1, [2]], []]"), "[[1, [2]], []]",
         "[\n  [\n    1,\n    [\n      2\n    ]\n  ],\n  []\n]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_text(c.value), c.compact) << c.name;
        EXPECT_EQ(json_text(c.value, true), c.indented) << c.name;
    }
}

TEST(JsonText, ParsedIntegersStayIntegers) {
    // The last number is 2^64 - 1, past the signed 64-bit range. A trip through a double would
    // round it up to 18446744073709551616.
    EXPECT_EQ(json_text(Json::parse("[12345678901234, -3, 18446744073709551615]")),
              "[12345678901234, -3, 18446744073709551615]");
}

// Numbers of a received value: integers keep every digit in both forms; other numbers are rewritten
// as the shortest double only in the listings' form. A repeated key sends the writer down its
// second path, which must write numbers alike.
TEST(AppendJsonText, NumbersInBothForms) {
    const struct {
        const char* received;
        // Rules for this form: 2.5e-400 is too small for a double and becomes 0.0, while 1e400 is
        // too large for one and stays as it was spelled. The integer -0 loses its sign, but -0.0
        // keeps it.
        const char* shortest;
        // Only the spelling of numbers is kept here. Repeated keys are still merged, so "a" stays
        // first and takes its last value in this form too.
        const char* as_received;
    } cases[] = {
        {"[18446744073709551616, -9223372036854775809, 123456789012345678901234567890]",
         "[18446744073709551616, -9223372036854775809, 123456789012345678901234567890]",
         "[18446744073709551616, -9223372036854775809, 123456789012345678901234567890]"},
        {"[3.141592653589793238462643, 2.5e-400, 1E5, 2.50, -0, -0.0, 1e400]",
         "[3.141592653589793, 0.0, 100000.0, 2.5, 0, -0.0, 1e400]",
         "[3.141592653589793238462643, 2.5e-400, 1E5, 2.50, -0, -0.0, 1e400]"},
        {R"({"a": 1, "b": 1.50, "a": 99999999999999999999999, "c": {"d": 7E-1}})",
         R"({"a": 99999999999999999999999, "b": 1.5, "c": {"d": 0.7}})",
         R"({"a": 99999999999999999999999, "b": 1.50, "c": {"d": 7E-1}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.received);
        // A fatal check: the writer is not run on text that failed the grammar, and the remaining
        // rows are skipped.
        ASSERT_TRUE(is_json_text(c.received));
        std::string shortest, as_received;
        append_json_text(shortest, c.received, false, 0);
        append_json_text(as_received, c.received, false, 0, NumberForm::received);
        EXPECT_EQ(shortest, c.shortest);
        EXPECT_EQ(as_received, c.as_received);
    }
}

// The members "k<first>" to "k<first + count - 1>" with the values `value` gives, as a received map
// holds them and as they are written.
struct Members {
    // Members without the enclosing braces, so that a case can join several runs and single
    // members inside one map.
    std::string received;
    std::string written;
};

// numbered(3, 2, number) gives "k3":3,"k4":4 as received and "k3": 3, "k4": 4 as written. Neither
// text has a comma at its ends, so the caller supplies the one between two runs.
Members numbered(int first, int count, const std::function<Members(int)>& value) {
    Members members;
    for (int i = first; i < first + count; ++i) {
        const std::string key = "\"k" + std::to_string(i) + "\"";
        const Members item = value(i);
        members.received += (i == first ? "" : ",") + key + ":" + item.received;
        members.written += (i == first ? "" : ", ") + key + ": " + item.written;
    }
    return members;
}

Members number(int i) { return {std::to_string(i), std::to_string(i)}; }

// A map in which a key repeats, spelled once plain and once escaped.
Members map_with_repeat(int i) {
    const std::string n = std::to_string(i);
    return {R"({"v":)" + n + R"(,"w":[],"\u0076":")" + n + R"("})", R"({"v": ")" + n + R"(", "w": []})"};
}

// Large maps: a repeated key keeps its first place and takes its last value, however many keys
// come between, at any depth, in any spelling.
TEST(AppendJsonText, LargeMapsKeepFirstPlacesAndLastValues) {
    // With this many keys, comparing each one with all those before it would take about five
    // billion comparisons.
    constexpr int kKeys = 100'000;
    const Members plain = numbered(0, kKeys, number);
    const Members nested = numbered(0, kKeys, map_with_repeat);
    // The wanted text lists the replaced members first and lets numbered go on from the next
    // untouched key: k0 to k2 are spelled out, then the run starts at 3. In the last row the whole
    // first "m" is dropped and the second is written in its place, ahead of "n", with its own
    // repeats merged as well.
    const struct {
        const char* name;
        std::string received;
        std::string written;
    } cases[] = {
        {"no key repeats", "{" + plain.received + "}", "{" + plain.written + "}"},
        {"the first key again at the end", "{" + plain.received + R"(,"k0":"last"})",
         R"({"k0": "last", )" + numbered(1, kKeys - 1, number).written + "}"},
        {"repeats spelled with escapes", R"({"a":0,)" + plain.received + R"(,"\u0061":1,"k\u0031":"x","\u006b2":{}})",
         R"({"a": 1, "k0": 0, "k1": "x", "k2": {}, )" + numbered(3, kKeys - 3, number).written + "}"},
        {"a repeat in every value", "{" + nested.received + "}", "{" + nested.written + "}"},
        {"a large map repeated, with repeats inside", R"({"m":{)" + plain.received + R"(},"n":1,"m":{)" +
             nested.received + R"(,"k7":null}})",
         R"({"m": {)" + numbered(0, 7, map_with_repeat).written + R"(, "k7": null, )" +
             numbered(8, kKeys - 8, map_with_repeat).written + R"(}, "n": 1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(is_json_text(c.received));
        // The leading bracket must survive, as the writer adds to the string and does not replace
        // it.
        std::string out = "[";
        append_json_text(out, c.received, false, 1);
        const std::string want = "[" + c.written;
        // Given both ends, mismatch stops at the end of the shorter text, so the offsets stay
        // valid for substr even when one text is a prefix of the other.
        const auto differ = std::mismatch(out.begin(), out.end(), want.begin(), want.end());
        // Comparing with == inside EXPECT_TRUE keeps a failure from printing both texts, each over
        // a megabyte; 60 bytes from the first difference are shown instead.
        EXPECT_TRUE(out == want) << "at byte " << differ.first - out.begin() << ": "
                                 << out.substr(differ.first - out.begin(), 60) << "\ninstead of "
                                 << want.substr(differ.second - want.begin(), 60);
    }
}

}  // namespace
