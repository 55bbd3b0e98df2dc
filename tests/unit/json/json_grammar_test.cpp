#include "json/json_grammar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json_text.h"

namespace {

// What the check hands over of a list: each item's text, and its member names.
struct CollectedItems : ListReader {
    std::vector<std::string_view> items;
    std::vector<std::uint32_t> names;
    void item(std::string_view item, const std::vector<std::uint32_t>& item_names) override {
        items.push_back(item);
        names.insert(names.end(), item_names.begin(), item_names.end());
    }
};

// The check passes a map's names and string values 16 and 32 bytes at a time, and members without
// a look at the end of the text while they lie far enough from it. A quote, an escape or a control
// byte at any offset of a name or a value, around those edges and near the end of the text, reads
// as the JSON library reads it, and the names are found where they begin.
TEST(JsonGrammar, StopBytesAroundTheEdgesOfNamesAndValues) {
    const std::vector<std::string> stops = {"",    "\\\"",   "\\\\",    "\\u00e9", "\\/",
                                            "\\",  "\x01",   "\"",      "\\x",     "\\u00g0"};
    for (size_t length = 0; length <= 40; ++length) {
        for (const size_t offset : {0, 1, 14, 15, 16, 17, 30, 31, 32, 33, 40}) {
            if (offset > length) continue;
            for (const std::string& stop : stops) {
                std::string run(length, 'a');
                run.insert(offset, stop);
                for (const bool in_name : {true, false}) {
                    const std::string name = in_name ? run : "n";
                    const std::string value = in_name ? "v" : run;
                    for (const size_t tail : {0, 20, 40, 60, 80}) {
                        const std::string text =
                            "[{\"" + name + "\":\"" + value + "\",\"b\":1}" + std::string(tail, ' ') + "]";
                        CollectedItems shape;
                        const bool json = is_json_text(text, &shape);
                        ASSERT_EQ(json, Json::accept(text)) << text;
                        if (!json) continue;
                        const std::vector<std::uint32_t> names = {2, static_cast<std::uint32_t>(text.rfind("\"b\""))};
                        EXPECT_EQ(shape.names, names) << text;
                        ASSERT_EQ(shape.items.size(), 1u) << text;
                        EXPECT_EQ(shape.items[0], std::string_view(text).substr(1, text.rfind('}')));
                    }
                }
            }
        }
    }
}

// Digits are passed 16 at a time: a number ends, or goes on into a fraction or an exponent, at any
// offset around that edge.
TEST(JsonGrammar, NumbersAroundTheEdgeOfADigitBlock) {
    for (size_t digits = 1; digits <= 40; ++digits) {
        for (const char* after : {"", ".5", "e3", "E+2", ".", "e", "x", "-", " "}) {
            for (const char* before : {"", "-", "0"}) {
                const std::string number = std::string(before) + std::string(digits, '7') + after;
                for (const std::string& text : {"[{\"n\":" + number + "}" + std::string(40, ' ') + "]", number}) {
                    EXPECT_EQ(is_json_text(text), Json::accept(text)) << text;
                }
            }
        }
    }
}

}  // namespace

// Items asked for maps only: an item of another kind is found where it begins, no item is handed
// over from there on, and the rest of the text still decides whether it is JSON.
TEST(JsonGrammar, AShapeOfMapsOnlyStopsKeepingAtTheFirstOtherItem) {
    struct Case {
        std::string text;
        bool json;
        long not_a_map;  // its offset, or -1
        size_t items;
    };
    const std::vector<Case> cases = {
        {R"([{"a": 1}, {"b": [2]}])", true, -1, 2},
        {"[]", true, -1, 0},
        {"[0, 0, 0]", true, 1, 0},
        {R"([{"a": 1}, "x", {"b": 2}])", true, 11, 1},
        {R"([{"a": 1}, [{}]])", true, 11, 1},
        {"[0, ]", false, 1, 0},
        {R"({"a": 0})", true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CollectedItems shape;
        EXPECT_EQ(is_json_text(c.text, &shape, nullptr, true), c.json);
        EXPECT_EQ(shape.not_a_map == nullptr ? -1 : shape.not_a_map - c.text.data(), c.not_a_map);
        EXPECT_EQ(shape.items.size(), c.items);
    }
}
