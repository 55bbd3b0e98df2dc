/*
 * Measures how much of a text fits both a byte and a column limit, and cuts it there with a mark.
 */
#include "text/display_cut.h"

#include "text/display_width.h"
#include "text/utf8.h"

size_t display_prefix(std::string_view text, size_t bytes, long long columns) {
    long long width = 0;
    WidthWalker walker;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t next = pos;
        width += walker.columns_of(next_code_point(text, next));
        if (next > bytes || width > columns) break;
        pos = next;
    }
    return pos;
}

std::string cut_for_display(std::string_view text, size_t bytes, long long columns) {
    if (display_prefix(text, bytes, columns) == text.size()) return std::string(text);
    // The mark's own bytes and column come off the limits first; `bytes` below three would wrap
    // around.
    std::string cut(text.substr(0, display_prefix(text, bytes - kCutMark.size(), columns - 1)));
    return cut.append(kCutMark);
}
