/*
 * Measures and trims cell text by decoding it one code point at a time, each decoding step moving
 * the position on. Widths come from one walker per text, while text that is all ASCII skips the
 * decoding. Trimming returns a view into the caller's text, which must outlive it.
 */
#include "show/cell_text.h"

#include "text/display_width.h"
#include "text/utf8.h"

namespace {

// White space as Unicode defines it, so that blanks of any script are trimmed.
bool is_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20) || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

}  // namespace

size_t char_count(std::string_view text) {
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); ++count) next_code_point(text, pos);
    return count;
}

long long display_width(std::string_view text) {
    long long width = 0;
    WidthWalker walker;
    for (size_t pos = 0; pos < text.size();) width += walker.columns_of(next_code_point(text, pos));
    return width;
}

long long cell_width(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return display_width(text);
    return static_cast<long long>(text.size());
}

std::string_view trim(std::string_view text) {
    while (!text.empty()) {
        size_t pos = 0;
        if (!is_space(next_code_point(text, pos))) break;
        text.remove_prefix(pos);
    }
    // The last character's start is found by stepping back over at most three continuation bytes:
    // U+3000 (E3 80 80) steps back two, then all three go.
    while (!text.empty()) {
        size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        size_t pos = start;
        const char32_t cp = next_code_point(text, pos);
        // A character that decodes short of the end leaves stray bytes behind it, so trimming
        // stops.
        if (pos != text.size() || !is_space(cp)) break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}
