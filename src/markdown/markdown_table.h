#pragma once

// A Markdown table as a terminal shows it: each column as wide as its widest cell (at most the
// width of the text), cells aligned as the table says by display width, a rule under the head.

#include <md4c.h>

#include <string>
#include <vector>

#include "markdown/inline_text.h"

class MarkdownTable {
public:
    void add_row() { rows_.emplace_back(); }
    void add_cell(InlineText text, MD_ALIGN align);
    // Rows before this many are the head.
    void end_head() { head_rows_ = rows_.size(); }
    // The table's lines, each without its line feed; columns at most `width` wide.
    std::vector<std::string> lines(long long width, const TerminalLook& look, const std::vector<std::string>& links) const;

private:
    struct Cell {
        InlineText text;
        MD_ALIGN align;
    };
    std::vector<std::vector<Cell>> rows_;
    size_t head_rows_ = 0;
};
