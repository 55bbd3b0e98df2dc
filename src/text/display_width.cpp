#include "text/display_width.h"

#include <algorithm>
#include <iterator>

namespace {

struct WidthRange {
    char32_t first;
    char32_t last;
    std::uint8_t kind;
};

// Runs of code points whose kind is not the common one (one column, no emoji property), in order;
// generated at build time from Unicode's data files by tools/unicode_width.
constexpr WidthRange kRanges[] = {
#include "text/width_table.inc"
};

constexpr char32_t kJoiner = 0x200D;
constexpr char32_t kEmojiStyle = 0xFE0F;

bool is_regional_indicator(char32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }

}  // namespace

std::uint8_t width_kind_of(char32_t cp) {
    if (cp < 0x23) return 1;
    const auto* range = std::upper_bound(std::begin(kRanges), std::end(kRanges), cp,
                                         [](char32_t value, const WidthRange& r) { return value < r.first; });
    if (range == std::begin(kRanges)) return 1;
    --range;
    return cp <= range->last ? range->kind : 1;
}

int WidthWalker::columns_of(char32_t cp) {
    using namespace width_kind;
    const std::uint8_t kind = width_kind_of(cp);
    int columns = kind & kColumns;
    if ((kind & kPictographic) && after_joiner_ && in_emoji_) {
        columns = 0;  // joined to the emoji before it: one picture
    } else if ((kind & kModifier) && in_emoji_) {
        columns = 0;
    } else if (cp == kEmojiStyle && (previous_ & kEmoji) && (previous_ & kColumns) == 1) {
        columns = 1;  // a character that is text by default, asked to show as an emoji: two columns
    }
    if (is_regional_indicator(cp)) {
        if (flag_open_) columns = 0;  // two regional indicators make one flag, two columns wide
        flag_open_ = !flag_open_;
    } else {
        flag_open_ = false;
    }
    if (kind & kPictographic)
        in_emoji_ = true;
    else if (columns > 0 && cp != kEmojiStyle)
        in_emoji_ = false;
    after_joiner_ = cp == kJoiner;
    previous_ = kind;
    return columns;
}
