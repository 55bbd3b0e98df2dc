// A body or comment of `-cmd view` rendered for a terminal: the first input byte picks the width
// and whether styles and hyperlinks are on, the rest is the Markdown. Nothing may crash; the only
// escapes in the rendering are the renderer's own (a style, a hyperlink to a linkable address);
// no other control character but the line feed and the tab reaches the terminal; the rendering
// stays within its bound of the source's size.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "markdown/markdown_text.h"
#include "markdown/terminal_markdown.h"

namespace {

// Past the escape at `at` when it is one of the renderer's own, else `at`.
size_t past_own_escape(const std::string& text, size_t at) {
    if (text.compare(at, 3, "\x1b[0") == 0) {
        size_t end = at + 3;
        while (end < text.size() && (text[end] == ';' || (text[end] >= '0' && text[end] <= '9'))) ++end;
        return end < text.size() && text[end] == 'm' ? end + 1 : at;
    }
    if (text.compare(at, 5, "\x1b]8;;") == 0) {
        const size_t end = text.find("\x1b\\", at + 5);
        if (end == std::string::npos) return at;
        const std::string address = text.substr(at + 5, end - at - 5);
        return address.empty() || linkable(address) ? end + 2 : at;
    }
    return at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const unsigned choice = data[0];
    const std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
    MarkdownLook look;
    look.width = (choice & 0x3F) + 1;
    look.colour = look.links = (choice & 0x40) != 0;
    const std::string shown = terminal_markdown(source, look);

    fuzz::check(shown.empty() || shown.back() == '\n', "the rendering does not end its line");
    fuzz::check(shown.size() <= 16 * source.size() + (size_t{64} << 10) + 4 * source.size(),
                "the rendering passes its bound");
    for (size_t at = 0; at < shown.size();) {
        const auto c = static_cast<unsigned char>(shown[at]);
        if (c == 0x1B) {
            const size_t past = past_own_escape(shown, at);
            fuzz::check(past != at && look.colour, "an escape of the source reached the terminal");
            at = past;
            continue;
        }
        fuzz::check(c >= 0x20 || c == '\n' || c == '\t', "a control character reached the terminal");
        fuzz::check(c != 0x7F, "DEL reached the terminal");
        ++at;
    }
    return 0;
}
