/*
 * Shortens an overlong text to a prefix and three dots.
 */
#include "text/described.h"

std::string described(std::string text) {
    constexpr size_t kLongest = 80;
    if (text.size() <= kLongest) return text;
    // text[cut] is the first byte dropped: while it is a UTF-8 continuation byte, the cut moves
    // back.
    size_t cut = kLongest - 3;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text + "...";
}
