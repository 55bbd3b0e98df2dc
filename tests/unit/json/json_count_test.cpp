#include "json/json_count.h"
#include "json/json_grammar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonCount, CountsTheItemsOfTheList) {
    const struct {
        const char* text;
        size_t items;
    } cases[] = {
        {"", 0},
        {"{}", 0},
        {"1", 0},
        {"[]", 0},
        {" \n[ \t] ", 0},
        {"\xEF\xBB\xBF[1]", 1},
        {"[1,2,3]", 3},
        {R"([[1,2],{"a":[3,4],"b":{}},5])", 3},
        {R"(["a,]b", "[{", "}"])", 3},
        {R"(["a\",b", 1])", 2},
        {R"(["a\\", 1, "\\\"]"])", 3},
        {"[1, 2] , 3]", 2},  // the list has closed: what follows is not counted
    };
    for (const auto& c : cases) {
        EXPECT_EQ(count_list_items(c.text), c.items) << c.text;
        EXPECT_EQ(count_list_items_narrow(c.text), c.items) << c.text;
    }
}

// Blocks of 64 bytes: a quote, an escape or a closer may fall at any place around a block's edge,
// and a backslash at its last byte escapes the first byte of the next. The grammar check's count
// of the same text is the reference.
TEST(JsonCount, AgreesWithTheGrammarWhereverTokensFallAroundBlockEdges) {
    const char* const tails[] = {
        R"("\",]", 2)",
        R"("\\", [3, "]"], {"k": "v,}"})",
        R"("\\\"[", "\\\\")",
        R"(["a", ["b", {"c": ","}]], 4)",
    };
    for (size_t filler = 0; filler <= 140; ++filler) {
        for (const char* tail : tails) {
            const std::string text = "[\"" + std::string(filler, 'a') + "\", " + tail + ", 7]";
            struct Counted : ListReader {
                size_t items = 0;
                void item(std::string_view, const std::vector<std::uint32_t>&) override { ++items; }
            } shape;
            ASSERT_TRUE(is_json_text(text, &shape)) << text;
            EXPECT_EQ(count_list_items(text), shape.items) << text;
            EXPECT_EQ(count_list_items_narrow(text), shape.items) << text;
        }
    }
}

}  // namespace
