/*
 * Collects table cells row by row and lays them out in aligned columns. lines() goes over the rows
 * twice, since a column's width is known only once every row has been measured. Widths come from
 * each cell's plain text, while the output carries escapes, which take no columns.
 */
#include "markdown/markdown_table.h"

#include <algorithm>
#include <limits>

namespace {

// A quarter of the maximum leaves room for the sums that InlineText::lines compares with the
// width, so they do not overflow.
constexpr long long kUnbounded = std::numeric_limits<long long>::max() / 4;

// A cell's text on one line: a hard break inside a cell becomes a blank.
std::string one_line(const InlineText& text, const TerminalLook& look, const std::vector<std::string>& links) {
    // The parts are joined by one blank, just as plain() counts a hard break as one column.
    std::string line;
    for (const std::string& part : text.lines(kUnbounded, look, links)) line += (line.empty() ? "" : " ") + part;
    return line;
}

}  // namespace

void MarkdownTable::add_cell(InlineText text, MD_ALIGN align) {
    if (rows_.empty()) add_row();
    rows_.back().push_back({std::move(text), align});
}

std::vector<std::string> MarkdownTable::lines(long long width, const TerminalLook& look,
                                              const std::vector<std::string>& links) const {
    std::vector<long long> widths;
    for (const auto& row : rows_) {
        // Rows may differ in length; the widths grow to the longest one.
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t column = 0; column < row.size(); ++column)
            widths[column] = std::min(width, std::max(widths[column], text_columns(row[column].text.plain())));
    }
    std::vector<std::string> lines;
    for (size_t r = 0; r < rows_.size(); ++r) {
        std::string line;
        for (size_t column = 0; column < rows_[r].size(); ++column) {
            const Cell& cell = rows_[r][column];
            // Held at 0 because a cell may be wider than its capped column, and a negative number
            // cast to size_t would ask for an enormous padding.
            const long long room = std::max(0LL, widths[column] - text_columns(cell.text.plain()));
            // For a cell of 4 in a column of 7 the room is 3: right puts 3 blanks before it,
            // centre 1 before and 2 after, and any other alignment 0 before and 3 after.
            const long long before = cell.align == MD_ALIGN_RIGHT ? room : cell.align == MD_ALIGN_CENTER ? room / 2 : 0;
            if (column > 0) line += "  ";
            line.append(static_cast<size_t>(before), ' ');
            line += one_line(cell.text, look, links);
            // The last column is not padded: no blanks at the line's end.
            if (column + 1 < rows_[r].size()) line.append(static_cast<size_t>(room - before), ' ');
        }
        lines.push_back(line);
        // Comes after the last head row. With no head the count is 0, which r + 1 never equals, so
        // no rule is drawn.
        if (r + 1 == head_rows_) {
            std::string rule;
            for (size_t column = 0; column < widths.size(); ++column) {
                if (column > 0) rule += "  ";
                for (long long i = 0; i < widths[column]; ++i) rule += "\xe2\x94\x80";  // "─"
            }
            lines.push_back(look.colour ? style_escape(text_style::kDim) + rule + style_escape(0) : rule);
        }
    }
    return lines;
}
