#include "json/json_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The run of plain characters ends at the first stop byte wherever it falls: inside the first
// block of 16 bytes, at a block's edge, or in the tail shorter than a block.
TEST(JsonScan, StringStopFindsTheFirstStopAtEveryPosition) {
    const std::string stops = std::string("\"\\") + '\x00' + '\x01' + '\x1F';
    const std::string plain = std::string(" ~") + '\x7F' + '\x80' + '\xFF' + "a";
    for (size_t length = 0; length <= 40; ++length) {
        for (size_t at = 0; at <= length; ++at) {
            for (const char stop : stops) {
                std::string text(length, 'a');
                for (size_t i = 0; i < length; ++i) text[i] = plain[i % plain.size()];
                if (at < length) text[at] = stop;
                const char* found = json_scan::string_stop(text.data(), text.data() + text.size());
                EXPECT_EQ(found - text.data(), static_cast<std::ptrdiff_t>(at))
                    << "length " << length << ", stop " << int(stop) << " at " << at;
            }
        }
    }
}

TEST(JsonScan, SkipValueEndsJustPastTheValue) {
    const struct {
        const char* text;
        size_t length;
    } cases[] = {
        {R"("plain", 1)", 7},
        {R"("a \" quote and a \\", 1)", 21},
        {R"(-12.5e+3, 1)", 8},
        {R"(true})", 4},
        {R"(null ])", 4},
        {R"({"a": [1, {"b": "]}"}], "c": {}}, 1)", 32},
        {R"([[], [[]], "[", "\\"], 1)", 21},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        EXPECT_EQ(json_scan::skip_value(text.data(), text.data() + text.size()) - text.data(),
                  static_cast<std::ptrdiff_t>(c.length))
            << c.text;
    }
}

}  // namespace
