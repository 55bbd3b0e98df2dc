// The output modes of the listings: simple lines, the aligned table and JSON.

#include "show/base_show.h"

#include <algorithm>
#include <limits>

#include "constants/vocabulary.h"
#include "show/cell_text.h"
#include "exception.h"

namespace {

std::string joined(const std::vector<std::string>& names, const char* separator) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += separator;
        out += names[i];
    }
    return out;
}

// Appends `line` trimmed of white space at both ends.
void append_trimmed(std::string& out, size_t start) {
    const std::string_view line(out.data() + start, out.size() - start);
    const std::string_view kept = trim(line);
    const size_t lead = static_cast<size_t>(kept.data() - line.data());
    const size_t length = kept.size();
    if (lead > 0) out.erase(start, lead);
    out.resize(start + length);
}

// Without colour, the escapes are taken out of the finished lines, so that they are trimmed and
// aligned exactly as with them.
std::string without_colour(std::string_view table) {
    std::string plain;
    plain.reserve(table.size());
    for (size_t pos = 0; pos < table.size();) {
        const size_t escape_at = std::min(table.find('\x1b', pos), table.size());
        plain.append(table, pos, escape_at - pos);
        pos = escape_at;
        if (pos == table.size()) break;
        const std::string_view rest = table.substr(pos);
        size_t skip = 1;
        for (const std::string_view escape : {RESET, RED, GREEN, YELLOW, BLUE, MAGENTA, GRAY})
            if (rest.starts_with(escape)) skip = escape.size();
        if (skip == 1) plain += '\x1b';
        pos += skip;
    }
    return plain;
}

// A cell of a plain line: whole up to kLongestCell bytes, else cut there and marked. A plain line is
// not aligned: its cells are bounded in bytes only.
void append_cell(std::string& out, std::string_view text) {
    constexpr long long kAnyWidth = std::numeric_limits<long long>::max();
    if (text.size() <= kLongestCell) out += text;
    else out.append(text.substr(0, display_prefix(text, kLongestCell - kCutMark.size(), kAnyWidth))).append(kCutMark);
}

}  // namespace

std::vector<bool> BaseShow::_selected(const std::vector<std::string>& titles) const {
    if (columns.empty()) {
        std::vector<bool> shown(titles.size(), true);
        if (default_columns > 0)
            for (size_t i = default_columns; i < titles.size(); ++i) shown[i] = false;
        return shown;
    }
    std::vector<bool> selected(titles.size());
    bool any = false;
    for (size_t i = 0; i < titles.size(); ++i) {
        selected[i] = std::find(columns.begin(), columns.end(), titles[i]) != columns.end();
        any = any || selected[i];
    }
    const std::string valid = "the columns are: " + joined(titles, ", ");
    if (!any) throw BaseCustomException("columns \"" + joined(columns, ",") + "\" not exists; " + valid);
    for (const std::string& name : columns)
        if (std::find(titles.begin(), titles.end(), name) == titles.end())
            ctx_.output.err(Output::shown("vantle: no column \"" + name + "\"; " + valid) + "\n");
    return selected;
}

namespace {

// A listing is written in pieces of about this size once everything it shows has been checked, so
// that its output never has to be held whole beside the answers.
constexpr size_t kOutputPiece = size_t{1} << 20;

// Writes what `out` holds with `write` once it has reached a piece's size (call it between whole
// lines), and empties it for the next piece.
template <typename Write>
void write_piece(std::string& out, const Write& write, bool last = false) {
    if (!last && out.size() < kOutputPiece) return;
    write(out);
    out.clear();
}

}  // namespace

void BaseShow::_simple_print(const DisplayRows& rows, const std::vector<std::string>& titles) const {
    const auto write_text = [this](std::string_view text) { ctx_.output.out(text); };
    const std::vector<bool> selected = _selected(titles);
    rows.check_cells();
    size_t size = 1;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < titles.size(); ++i) size += rows.at(r, i).text.size() + 2;
    std::string out;
    out.reserve(std::min(size, kOutputPiece + kOutputPiece / 4));
    for (size_t r = 0; r < rows.size(); ++r) {
        const size_t start = out.size();
        bool first = true;
        for (size_t i = 0; i < titles.size(); ++i) {
            if (!selected[i]) continue;
            if (!first) out += ": ";
            first = false;
            append_cell(out, rows.at(r, i).text);
        }
        append_trimmed(out, start);
        out += '\n';
        write_piece(out, write_text);
    }
    if (rows.size() == 0) out += '\n';
    write_piece(out, write_text, true);
}

void BaseShow::_pretty_print(const DisplayRows& rows, const std::vector<std::string>& titles) const {
    // The widest entry of each column (cells by display width, the title by its length) plus one
    // blank, except for the last column of the full title list and those after it. A cell wider than kWidestCell or
    // longer than kLongestCell is cut, so that one long value cannot pad every line of the table
    // to its width, nor fill a line of few columns with a great many bytes.
    rows.check_cells();
    std::vector<long long> widths(titles.size());
    for (size_t i = 0; i < titles.size(); ++i) widths[i] = static_cast<long long>(char_count(titles[i]));
    ShownCells cells;
    cells.widths.reserve(rows.size() * titles.size());
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < titles.size(); ++i) {
            const std::string_view text = rows.at(r, i).text;
            long long width = cell_width(text);
            if (width > kWidestCell || text.size() > kLongestCell) {
                const size_t kept = display_prefix(text, kLongestCell - kCutMark.size(), kWidestCell - 1);
                cells.cuts.emplace_back(cells.widths.size(), kept);
                width = display_width(text.substr(0, kept)) + 1;
            }
            cells.widths.push_back(static_cast<unsigned>(width));
            widths[i] = std::max(widths[i], width);
        }
    // The full list ends with the last title shown by default, or the last column past them that -c names.
    size_t full = default_columns > 0 ? default_columns : titles.size();
    for (size_t i = full; i < titles.size(); ++i)
        if (std::find(columns.begin(), columns.end(), titles[i]) != columns.end()) full = i + 1;
    for (size_t i = 0; i + 1 < full; ++i) ++widths[i];
    _pretty_print_data(rows, titles, widths, cells);
}

void BaseShow::_pretty_print_data(const DisplayRows& rows, const std::vector<std::string>& titles,
                                  const std::vector<long long>& widths, const ShownCells& cells) const {
    const std::vector<bool> selected = _selected(titles);
    const auto write_table = [this](std::string_view table) {
        ctx_.output.colour() ? ctx_.output.out(table) : ctx_.output.out(without_colour(table));
    };
    const std::string_view colour_end = RESET;
    // Room for every line before trimming: cells, their padding, the colour escapes.
    size_t line_room = 1 + 16 + colour_end.size();
    for (size_t i = 0; i < titles.size(); ++i)
        if (selected[i]) line_room += static_cast<size_t>(widths[i]);
    size_t size = std::string_view(MAGENTA).size() + line_room * (rows.size() + 1);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < titles.size(); ++i) size += std::min(rows.at(r, i).text.size(), size_t{1024});
    std::string out;
    out.reserve(std::min(size, kOutputPiece + kOutputPiece / 4));
    out += MAGENTA;
    for (size_t i = 0; i < titles.size(); ++i)
        if (selected[i]) out.append(titles[i]).append(widths[i] - char_count(titles[i]), ' ');
    out += colour_end;
    auto cut = cells.cuts.begin();
    for (size_t r = 0; r < rows.size(); ++r) {
        out += '\n';
        const size_t start = out.size();
        for (size_t i = 0; i < titles.size(); ++i) {
            if (!selected[i]) continue;
            if (i == 0) out += rows.colour(r);
            const size_t index = r * titles.size() + i;
            while (cut != cells.cuts.end() && cut->first < index) ++cut;
            const std::string_view text = rows.at(r, i).text;
            if (cut != cells.cuts.end() && cut->first == index) out.append(text.substr(0, cut->second)).append(kCutMark);
            else out.append(text);
            out.append(widths[i] - cells.widths[index], ' ');
            if (i == 0) out += colour_end;
        }
        append_trimmed(out, start);
        write_piece(out, write_table);
    }
    out += '\n';
    write_piece(out, write_table, true);
}

// Compact JSON ends without a line feed, as scripts have always read it; on a terminal it gets one,
// so that the prompt starts on a line of its own.
void BaseShow::_json_print(const Items& items) const {
    ctx_.output.json_list(
        items.size(), [&items](size_t i) { return items[i].self().raw(); }, pretty,
        pretty || ctx_.output.out_is_terminal());
}
