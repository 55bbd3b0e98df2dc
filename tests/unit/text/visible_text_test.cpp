#include "text/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A byte that is not plain ASCII is found wherever it stands in a long plain run: in the first
// block of 16 bytes, at a block's edge, or in the tail shorter than a block.
TEST(VisibleText, NeedsTheVisibleFormForAnyByteThatIsNotPlainAsciiAtEveryPosition) {
    const struct {
        char byte;
        bool plain;
    } bytes[] = {{' ', true}, {'~', true}, {'\x1F', false}, {'\x7F', false}, {'\x1B', false}, {'\t', false}};
    for (size_t length = 1; length <= 40; ++length) {
        for (size_t at = 0; at < length; ++at) {
            for (const auto& b : bytes) {
                std::string text(length, 'a');
                text[at] = b.byte;
                EXPECT_EQ(needs_visible_form(text), !b.plain) << "byte " << int(b.byte) << " at " << at << " of " << length;
            }
            // UTF-8 text is shown as it is; a byte that starts no character is not.
            std::string accented(length, 'a');
            accented.replace(at, 1, "\xC3\xA9");
            EXPECT_FALSE(needs_visible_form(accented)) << at;
            accented[at] = '\xC3';
            accented[at + 1] = 'a';
            EXPECT_TRUE(needs_visible_form(accented)) << at;
        }
    }
}

}  // namespace
