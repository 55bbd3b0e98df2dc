#include <gtest/gtest.h>

#include "json/json_text.h"

namespace {

struct JsonCase {
    const char* name;
    Json value;
    const char* compact;
    const char* indented;
};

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
    EXPECT_EQ(json_text(Json::parse("[12345678901234, -3, 18446744073709551615]")),
              "[12345678901234, -3, 18446744073709551615]");
}

}  // namespace
