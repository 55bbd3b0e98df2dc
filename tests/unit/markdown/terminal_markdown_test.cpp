// The Markdown of bodies and comments as the terminal shows it: a table of sources and the exact
// lines they give, with styles and hyperlinks (a terminal with colour) and without (NO_COLOR).

#include "markdown/terminal_markdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each style starts with 0, which clears the previous one, so styles replace each other instead of
// adding up. That is why bold with underline needs a constant of its own.
const std::string B = "\x1b[0;1m";     // bold
const std::string BU = "\x1b[0;1;4m";  // bold, underlined
const std::string I = "\x1b[0;3m";     // italic
const std::string U = "\x1b[0;4m";     // underlined
const std::string D = "\x1b[0;2m";     // dim
const std::string C = "\x1b[0;36m";    // code
const std::string R = "\x1b[0m";       // reset
// The UTF-8 bytes of the vertical line U+2502 and a blank. An empty line of a quote has the bar
// without the blank, so the table writes those bytes out there.
const std::string kBar = "\xe2\x94\x82 ";
// The OSC 8 sequence that opens a hyperlink: the address, then ESC and a backslash as terminator.
// Text after it belongs to the link until kLinkEnd, the same sequence with an empty address.
std::string link(const std::string& address) { return "\x1b]8;;" + address + "\x1b\\"; }
const std::string kLinkEnd = "\x1b]8;;\x1b\\";

// The text with the renderer's own escapes (styles, hyperlinks of linkable addresses) taken out.
std::string without_own_escapes(std::string text) {
    // The search resumes at the same position, because the erase below moves the following text
    // there.
    for (size_t at = text.find('\x1b'); at != std::string::npos; at = text.find('\x1b', at)) {
        size_t end = std::string::npos;
        // The renderer's styles all begin with ESC [0, so a source's own ESC [31m or ESC [2J is
        // not matched and stays in the text.
        if (text.compare(at, 3, "\x1b[0") == 0) end = text.find('m', at) + 1;
        // The search starts one past the opening ESC, and the 2 takes in both bytes of the
        // terminator.
        if (text.compare(at, 4, "\x1b]8;") == 0) end = text.find("\x1b\\", at + 1) + 2;
        // Returning the text with that escape still in it makes the caller's comparison fail,
        // where removing it would hide the leak.
        if (end == std::string::npos) return text;  // an escape of the source got through
        text.erase(at, end - at);
    }
    return text;
}

// One source with both of its expected renderings, so a change that affects only the styled or
// only the plain form shows up by name.
struct Case {
    const char* name;
    std::string source;
    long long width;
    std::string styled;  // with colour and hyperlinks
    std::string plain;   // NO_COLOR
};

TEST(TerminalMarkdown, RendersEachConstruct) {
    // Widths count terminal columns, not bytes: four times 修复 with three blanks is 4 * 4 + 3 = 19
    // columns and fits in 20, though it is 27 bytes. A wrapped list item is indented by its
    // marker: "10. " takes 4, so "three four" ends exactly at column 14. In the table both columns
    // are 4 wide with a gap of 2, so the right-aligned 1 follows 修复 after 2 + 3 = 5 blanks.
    const std::vector<Case> cases = {
        {"headings without their marks; the top two underlined without styles", "# Title\n\n## Part\n\n### Small\n", 80,
         BU + "Title" + R + "\n\n" + B + "Part" + R + "\n\n" + B + "Small" + R + "\n",
         "Title\n=====\n\nPart\n----\n\nSmall\n"},
        {"emphasis and strong without their marks", "a *b* **c** ~~d~~\n", 80,
         "a " + I + "b" + R + " " + B + "c" + R + " \x1b[0;9md" + R + "\n", "a b c d\n"},
        {"a paragraph reflowed and wrapped at the width", "one two three\nfour five six seven\n", 14,
         "one two three\nfour five six\nseven\n", "one two three\nfour five six\nseven\n"},
        {"wide characters wrap by display width", "修复 修复 修复 修复\n", 20,
         "修复 修复 修复 修复\n", "修复 修复 修复 修复\n"},
        {"a word longer than the line stands alone", "a aaaaaaaaaaaaaaaaaaaaaaaaa b\n", 20,
         "a\naaaaaaaaaaaaaaaaaaaaaaaaa\nb\n", "a\naaaaaaaaaaaaaaaaaaaaaaaaa\nb\n"},
        {"inline code verbatim and never broken", "x `a  b c d e f g h` y\n", 12,
         "x\n" + C + "a  b c d e f g h" + R + "\ny\n", "x\na  b c d e f g h\ny\n"},
        {"fenced code verbatim, unwrapped, its language shown, tabs expanded",
         "```go\nfunc main() {\n\tx := 1 // a long line that is not wrapped\n}\n```\n", 20,
         D + "    go" + R + "\n" + C + "    func main() {" + R + "\n" + C +
             "        x := 1 // a long line that is not wrapped" + R + "\n" + C + "    }" + R + "\n",
         "    go\n    func main() {\n        x := 1 // a long line that is not wrapped\n    }\n"},
        {"list items keep their marker and number", "* a\n* b\n\n3) c\n4) d\n", 80,
         "* a\n* b\n\n3) c\n4) d\n", "* a\n* b\n\n3) c\n4) d\n"},
        {"a nested list and a task list", "- a\n  - b\n- [x] done\n- [ ] todo\n", 80,
         "- a\n  - b\n- [x] done\n- [ ] todo\n", "- a\n  - b\n- [x] done\n- [ ] todo\n"},
        {"a long item wraps under its text", "10. one two three four\n", 14,
         "10. one two\n    three four\n", "10. one two\n    three four\n"},
        {"a quote behind a bar, its paragraphs apart", "> a\n>\n> b\n", 80,
         D + kBar + R + "a\n" + D + "\xe2\x94\x82" + R + "\n" + D + kBar + R + "b\n", kBar + "a\n\xe2\x94\x82\n" + kBar + "b\n"},
        {"a link: hyperlink, the address after the text", "see [docs](https://x.org/d) now\n", 80,
         "see " + U + link("https://x.org/d") + "docs" + R + kLinkEnd + " " + D + "(https://x.org/d)" + R + " now\n",
         "see docs (https://x.org/d) now\n"},
        {"an autolink is written once", "<https://x.org>\n", 80,
         U + link("https://x.org") + "https://x.org" + kLinkEnd + R + "\n", "https://x.org\n"},
        {"an address no terminal should follow is shown, not linked", "[a](javascript:alert(1))\n", 80,
         U + "a" + R + " " + D + "(javascript:alert(1))" + R + "\n", "a (javascript:alert(1))\n"},
        {"an image as its text and address", "![a cat](https://x.org/c.png)\n", 80,
         "[image: a cat] " + D + "(https://x.org/c.png)" + R + "\n", "[image: a cat] (https://x.org/c.png)\n"},
        {"raw HTML as text", "<div>\n<b>hi</b>\n</div>\n\nx <i>y</i>\n", 80,
         "<div>\n<b>hi</b>\n</div>\n\nx <i>y</i>\n", "<div>\n<b>hi</b>\n</div>\n\nx <i>y</i>\n"},
        {"a table aligned by display width", "| a | 名字 |\n|---|---:|\n| 修复 | 1 |\n", 80,
         B + "a" + R + "     " + B + "名字" + R + "\n" + D + "────  ────" + R + "\n修复     1\n",
         "a     名字\n────  ────\n修复     1\n"},
        {"entities resolved", "a &amp; b &#x4e2d; &#0; &bogus;\n", 80, "a & b 中 \xef\xbf\xbd &bogus;\n",
         "a & b 中 \xef\xbf\xbd &bogus;\n"},
        {"a hard break kept", "a  \nb\n", 80, "a\nb\n", "a\nb\n"},
        {"a rule", "a\n\n---\n\nb\n", 5,
         "a\n\n" + D + "─────" + R + "\n\nb\n", "a\n\n─────\n\nb\n"},
        {"carriage returns of line ends", "a\r\nb\r\n", 80, "a b\n", "a b\n"},
        // md4c 0.4 leaves an emphasis here that it never entered.
        {"a span the parser closes without opening it", "[](*)*:\n", 80, D + "(*)" + R + ":\n", "(*):\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkdownLook look;
        // Colour and hyperlinks are on by default: only the width is set before the styled form is
        // compared.
        look.width = c.width;
        EXPECT_EQ(terminal_markdown(c.source, look), c.styled);
        // Both go off together for the plain form. The width stays, so the lines must break at the
        // same places with and without styles.
        look.colour = look.links = false;
        EXPECT_EQ(terminal_markdown(c.source, look), c.plain);
    }
}

// Nothing of a body may drive the terminal: controls and invisible characters are shown, in text,
// code, links' addresses (which are then never hyperlinks) and languages.
TEST(TerminalMarkdown, HostileTextIsShownVisibly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\x1b]0;owned\x07 b\n", "a^[]0;owned^G b\n"},
        {"x\xe2\x80\xae" "evil\n", "x\\u202eevil\n"},
        {"`\x1b[2J`\n", "^[[2J\n"},
        {"```\x1b[31m\n\x1b[2J\x9b\n```\n", "    ^[[31m\n    ^[[2J\\x9b\n"},
        {"[a](https://x.org/\x1b]8;;evil)\n", "[a](https://x.org/^[]8;;evil)\n"},
        {"<b>\x07</b>\n", "<b>^G</b>\n"},
    };
    for (const auto& [source, shown] : cases) {
        SCOPED_TRACE(shown);
        MarkdownLook look;
        look.colour = look.links = false;
        EXPECT_EQ(terminal_markdown(source, look), shown);
        look.colour = look.links = true;
        // With styles on, the output has escapes of its own. Once those are removed it must equal
        // the plain form, so an escape taken from the source would show as a difference.
        EXPECT_EQ(without_own_escapes(terminal_markdown(source, look)), shown);
    }
}

// A body past the parser's bounds (too large, nested too deep) is shown as its source, visibly.
TEST(TerminalMarkdown, BeyondTheBoundsShowsTheSource) {
    MarkdownLook look;
    // Forty nested quotes pass the depth bound. The marks come back as typed and without any
    // style, although colour is on, while the ESC is still made visible.
    const std::string deep = std::string(40, '>') + " deep\x1b\n";
    EXPECT_EQ(terminal_markdown(deep, look), std::string(40, '>') + " deep^[\n");
    // One byte past the size bound, the smallest body that has to take the fallback.
    std::string large(kMostMarkdownBytes + 1, 'a');
    // Three bytes replace three, so the size stays one past the bound. The heading mark would
    // disappear if the text were rendered, and the ESC shows that the fallback still makes
    // controls visible.
    large.replace(0, 3, "# \x1b");
    EXPECT_EQ(terminal_markdown(large, look), "# ^[" + large.substr(3) + "\n");
    // A table whose padding would multiply the text many times is not padded out.
    std::string wide = "| " + std::string(90, 'w') + " |\n|---|\n";
    // Each row is 2 bytes of source, 40101 bytes with the header. Padding each row to the 90
    // columns of the header would give about 1.8 MB.
    for (int i = 0; i < 20000; ++i) wide += "|\n";
    // The bound is 16 times the source plus 64 KiB, here about 707 KB, well below the padded size.
    EXPECT_LT(terminal_markdown(wide, look).size(), 16 * wide.size() + (size_t{64} << 10) + 1);
}

}  // namespace
