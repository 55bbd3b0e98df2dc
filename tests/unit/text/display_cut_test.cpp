// A long text cut for display: whole within both bounds, else cut at a character inside them with
// room for the mark; characters of no column count toward the bytes.

#include "text/display_cut.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string times(const std::string& piece, size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += piece;
    return text;
}

TEST(DisplayCut, CutsByBytesOrColumnsAndMarksTheCut) {
    const std::string cjk = "\u4e2d";    // 3 bytes, 2 columns
    const std::string mark = "\u0301";   // 2 bytes, no column
    // Three pictures of 4 bytes and two joiners of 3.
    const std::string family = "\U0001F468\u200d\U0001F469\u200d\U0001F467";  // 18 bytes, 2 columns
    const std::string cut = "\u2026";
    // Both bounds include the mark of the cut, which takes 3 bytes and one column. For "abcdef" 5
    // columns leave 4 for letters, and 5 bytes leave 2. A bound of 11 bytes leaves 8: the letter
    // and three marks make 7, a fourth would make 9. Bytes that are not UTF-8 count one column
    // each, so 2 columns leave room for one.
    const struct {
        const char* name;
        std::string text;
        size_t bytes;
        long long columns;
        std::string shown;
    } cases[] = {
        {"empty", "", 3, 1, ""},
        {"at both bounds: whole", "abcde", 5, 5, "abcde"},
        {"a column too many", "abcdef", 100, 5, "abcd" + cut},
        {"a byte too many", "abcdef", 5, 100, "ab" + cut},
        {"a letter under many marks: few columns, many bytes", "a" + times(mark, 1000), 11, 80,
         "a" + times(mark, 3) + cut},
        {"a wide character is not split across the last column", times(cjk, 4), 100, 6, times(cjk, 2) + cut},
        {"a character is not split across the last byte", times(cjk, 4), 10, 100, times(cjk, 2) + cut},
        {"a joined emoji is one picture of two columns", family + family, 100, 3, family + cut},
        {"a mark alone", times("x", 10), 3, 1, cut},
        {"text that is not UTF-8 is cut at a byte", "\xff\xfe\xfd\xfc", 5, 2, "\xff" + cut},
        {"two mebibytes on one line", std::string(2 << 20, 'L'), 4096, 200, std::string(199, 'L') + cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = cut_for_display(c.text, c.bytes, c.columns);
        EXPECT_EQ(shown, c.shown);
        // Cutting the text to the bound first and adding the mark afterwards would end up to 3
        // bytes over.
        EXPECT_LE(shown.size(), c.bytes);
    }
}

TEST(DisplayCut, PrefixEndsAtACharacterWithinBothBounds) {
    const std::string text = "a\u4e2d\u0301b";  // bytes 1, 3, 2, 1; columns 1, 2, 0, 1
    EXPECT_EQ(display_prefix(text, 100, 100), text.size());
    // The wide character would take the total to 4 bytes or 3 columns, so here and in the next
    // check the prefix stops after the letter.
    EXPECT_EQ(display_prefix(text, 3, 100), 1u);
    EXPECT_EQ(display_prefix(text, 100, 2), 1u);
    EXPECT_EQ(display_prefix(text, 6, 3), 6u) << "the mark goes with its letter: no column";
    EXPECT_EQ(display_prefix(text, 100, 0), 0u);
}

}  // namespace
