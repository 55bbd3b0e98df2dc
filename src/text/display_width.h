#pragma once

// Display width in terminal columns, by Unicode's East Asian Width and emoji data: wide and
// full-width characters take two columns, marks, format characters and the joined parts of an
// emoji sequence none, an emoji shown as an emoji two, every other character one.

#include <cstdint>

// What the width table says of a code point: its columns (the low two bits) and the emoji
// properties that change the columns of what follows it.
namespace width_kind {
inline constexpr std::uint8_t kColumns = 3;
inline constexpr std::uint8_t kPictographic = 4;  // joins the emoji before a zero-width joiner
inline constexpr std::uint8_t kModifier = 8;      // a skin tone: part of the emoji before it
inline constexpr std::uint8_t kEmoji = 16;        // shown as an emoji (two columns) before U+FE0F
// A format character (the joiners U+200C and U+200D aside) or a line or paragraph separator: shown
// by its code (text/visible_text.h).
inline constexpr std::uint8_t kInvisible = 32;
}  // namespace width_kind

std::uint8_t width_kind_of(char32_t cp);

// Walks a text code point by code point and tells the columns each one adds, given those before.
class WidthWalker {
public:
    int columns_of(char32_t cp);

private:
    std::uint8_t previous_ = 0;
    bool after_joiner_ = false;
    bool in_emoji_ = false;   // since the last emoji, only its zero-width parts
    bool flag_open_ = false;  // an odd regional indicator, waiting for the second of its flag
};
