/*
 * Holds inline text as a row of words, blanks and hard breaks, and breaks it into terminal lines.
 * The add methods keep the row tidy: a blank is stored only after a word, and blanks before a hard
 * break are removed. lines() depends on that when it looks back past a blank to the previous word.
 * It places words by their stored widths and sends them through a LineWriter, which writes escapes
 * only where style or link changes.
 */
#include "markdown/inline_text.h"

#include "text/display_width.h"
#include "text/utf8.h"

namespace {

constexpr std::string_view kLinkEnd = "\x1b]8;;\x1b\\";

// What changes between two pieces of a line: the style, and the link they belong to.
class LineWriter {
public:
    LineWriter(const TerminalLook& look, const std::vector<std::string>& links) : look_(look), links_(links) {}

    // The link is an index into the addresses, -1 for none, and is not checked, so with links on
    // it must be below their count. With links off every piece counts as unlinked.
    void put(std::string_view text, std::uint8_t style, int link) {
        if (look_.colour && style != style_) line_ += style_escape(style);
        style_ = style;
        const int shown_link = look_.links ? link : -1;
        if (shown_link != link_) {
            if (link_ >= 0) line_ += kLinkEnd;
            if (shown_link >= 0) line_ += "\x1b]8;;" + links_[static_cast<size_t>(shown_link)] + "\x1b\\";
            link_ = shown_link;
        }
        line_ += text;
    }
    // The line with its link and style closed.
    std::string end() {
        if (link_ >= 0) line_ += kLinkEnd;
        if (look_.colour && style_ != 0) line_ += style_escape(0);
        // The state returns to no style and no link because the next line starts afresh; a piece
        // whose style continues there gets its escape again.
        std::string line = std::move(line_);
        line_.clear();
        style_ = 0;
        link_ = -1;
        return line;
    }

private:
    const TerminalLook& look_;
    const std::vector<std::string>& links_;
    std::string line_;
    std::uint8_t style_ = 0;
    int link_ = -1;
};

}  // namespace

// Starts from 0, which resets everything, so the result does not depend on the style before it.
// Bold with code is 1 + 16 = 17 and gives "\x1b[0;1;36m".
std::string style_escape(std::uint8_t style) {
    std::string escape = "\x1b[0";
    if (style & text_style::kBold) escape += ";1";
    if (style & text_style::kDim) escape += ";2";
    if (style & text_style::kItalic) escape += ";3";
    if (style & text_style::kUnderline) escape += ";4";
    if (style & text_style::kStrike) escape += ";9";
    if (style & text_style::kCode) escape += ";36";
    return escape + "m";
}

long long text_columns(std::string_view text) {
    long long columns = 0;
    // One walker serves the whole text, so widths are taken from the sequence of code points and
    // not from each one alone.
    WidthWalker walker;
    for (size_t pos = 0; pos < text.size();) columns += walker.columns_of(next_code_point(text, pos));
    return columns;
}

// For "a  b" the pieces are a, one blank, b: the second blank finds an empty word and a blank
// already last, and adds nothing. Glued text is stored as a single piece with its blanks inside,
// so lines() cannot break there.
void InlineText::add(std::string_view visible, std::uint8_t style, int link, bool glued) {
    while (!visible.empty()) {
        const size_t blank = glued ? std::string_view::npos : visible.find(' ');
        const std::string_view word = visible.substr(0, blank);
        if (!word.empty()) {
            // Words of one text that meet without a blank stay one word: "**a**b" is not broken.
            pieces_.push_back({Piece::Kind::word, std::string(word), text_columns(word), style, link});
        }
        if (blank == std::string_view::npos) break;
        add_blank();
        visible.remove_prefix(blank + 1);
    }
}

void InlineText::add_blank() {
    if (!pieces_.empty() && pieces_.back().kind == Piece::Kind::word) pieces_.push_back({Piece::Kind::blank, " ", 1});
}

// The blanks go first, since a line ends at the break and would otherwise carry them in plain().
void InlineText::add_break() {
    while (!pieces_.empty() && pieces_.back().kind == Piece::Kind::blank) pieces_.pop_back();
    pieces_.push_back({Piece::Kind::hard_break, "", 0});
}

std::string InlineText::plain() const {
    std::string text;
    for (const Piece& piece : pieces_) text += piece.kind == Piece::Kind::hard_break ? " " : piece.text;
    while (text.ends_with(' ')) text.pop_back();
    return text;
}

std::vector<std::string> InlineText::lines(long long width, const TerminalLook& look,
                                           const std::vector<std::string>& links) const {
    std::vector<std::string> lines;
    LineWriter writer(look, links);
    long long used = 0;
    bool line_open = false;
    for (size_t at = 0; at < pieces_.size();) {
        const Piece& piece = pieces_[at];
        if (piece.kind == Piece::Kind::hard_break) {
            // With no open line this adds an empty one, so two breaks in a row leave a blank line
            // between.
            lines.push_back(writer.end());
            used = 0, line_open = false, ++at;
            continue;
        }
        // Blanks are not drawn here. One is written only when the next word joins the same line,
        // so no line starts or ends with it.
        if (piece.kind == Piece::Kind::blank) {
            ++at;
            continue;
        }
        // A run of words without a blank between them is placed whole.
        size_t end = at;
        long long columns = 0;
        while (end < pieces_.size() && pieces_[end].kind == Piece::Kind::word) columns += pieces_[end++].columns;
        // The 1 is the blank before the word. At width 10 with 6 used, a word of 3 fits, 6 + 1 + 3
        // = 10, and one of 4 moves to the next line. A word too wide for any line is placed whole
        // when the line is empty.
        if (line_open && used + 1 + columns > width) {
            lines.push_back(writer.end());
            used = 0, line_open = false;
        }
        if (line_open) {
            // The blank takes the style and link of the words either side of it when they share them.
            const Piece& before = pieces_[at - 1].kind == Piece::Kind::blank ? pieces_[at - 2] : pieces_[at - 1];
            // Where the neighbours differ the blank is plain and unlinked, so an underline or link
            // does not reach beyond its own words.
            writer.put(" ", before.style == piece.style ? piece.style : 0, before.link == piece.link ? piece.link : -1);
            used += 1;
        }
        for (; at < end; ++at) writer.put(pieces_[at].text, pieces_[at].style, pieces_[at].link);
        used += columns;
        line_open = true;
    }
    // After a final hard break no line is open, so no empty line is added at the end.
    if (line_open) lines.push_back(writer.end());
    return lines;
}

long long InlineText::widest(const std::vector<std::string>& plain_lines) {
    long long widest = 0;
    for (const std::string& line : plain_lines) widest = std::max(widest, text_columns(line));
    return widest;
}
