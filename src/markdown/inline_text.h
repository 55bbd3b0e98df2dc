#pragma once

// The inline text of one block of Markdown (a paragraph, a heading, a table cell) as the terminal
// shows it: words in their styles and links, broken into lines only at blanks, by display width.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Styles a piece of text may carry, combined as bits.
namespace text_style {
inline constexpr std::uint8_t kBold = 1;
inline constexpr std::uint8_t kItalic = 2;
inline constexpr std::uint8_t kUnderline = 4;
inline constexpr std::uint8_t kStrike = 8;
inline constexpr std::uint8_t kCode = 16;
inline constexpr std::uint8_t kDim = 32;
}  // namespace text_style

// What a terminal is sent: escapes for styles (`colour`), OSC 8 hyperlinks (`links`).
struct TerminalLook {
    bool colour = true;
    bool links = true;
};

// The select graphic rendition escape that sets exactly `style` (all off for 0).
std::string style_escape(std::uint8_t style);
// Display width in terminal columns of text in its visible form.
long long text_columns(std::string_view text);

class InlineText {
public:
    // Adds text already in its visible form, split into words at its blanks unless `glued` (code
    // spans, which are never broken).
    void add(std::string_view visible, std::uint8_t style, int link, bool glued = false);
    // A blank that may become a line break.
    void add_blank();
    // A line break of the source's own (a hard break).
    void add_break();
    bool empty() const { return pieces_.empty(); }
    // The text without styles, as plain words joined (to compare a link's text with its address).
    std::string plain() const;

    // The lines at most `width` columns wide (a longer word alone on its line), each with its
    // escapes closed at its end; `links` holds the address of each link number.
    std::vector<std::string> lines(long long width, const TerminalLook& look, const std::vector<std::string>& links) const;
    // The widest of lines(width)' lines, counted without escapes.
    static long long widest(const std::vector<std::string>& plain_lines);

private:
    struct Piece {
        enum class Kind : std::uint8_t { word, blank, hard_break } kind;
        std::string text;
        long long columns = 0;
        std::uint8_t style = 0;
        int link = -1;
    };
    std::vector<Piece> pieces_;
};
