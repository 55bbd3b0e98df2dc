/*
 * Renders Markdown for a terminal by answering md4c's callbacks during one parse. Words gather in
 * inline_ with their styles and link numbers until their block ends; they are then wrapped to the
 * room the open quotes and list items leave, and line() puts those containers' prefixes in front.
 * Code and raw HTML gather in verbatim_text_ instead, and cells in a MarkdownTable laid out when
 * the table ends. Blank lines are noted as due and written before the next block. If md4c fails or
 * a bound is passed, the source is shown instead.
 */
#include "markdown/terminal_markdown.h"

#include <md4c.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "markdown/markdown_table.h"
#include "markdown/markdown_text.h"
#include "text/visible_text.h"

namespace {

// Quotes and list items nested deeper than this are shown as the source.
constexpr size_t kDeepestNesting = 24;
// Paragraphs are never wrapped narrower than this, however deep they stand.
constexpr long long kNarrowest = 10;
constexpr std::string_view kRule = "\xe2\x94\x80";  // "─"

class Renderer {
public:
    // Keeps a reference to `look`, which must outlive the renderer. The bound grows with the
    // source, as each line repeats the prefixes of its containers: 1000 bytes of source may become
    // 16000 + 65536 = 81536.
    explicit Renderer(const MarkdownLook& look, size_t source_bytes)
        : look_(look), most_bytes_(16 * source_bytes + (size_t{64} << 10)) {}

    // The rendering, or nothing when the text is beyond the bounds.
    std::optional<std::string> render(std::string_view source) {
        MD_PARSER parser{};
        // GitHub's dialect without its permissive autolinks, the part of md4c 0.4 whose scanning of
        // bare addresses has had the most faults: a bare address stays text, one in <> is a link.
        parser.flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS;
        parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
            return static_cast<Renderer*>(self)->enter_block(type, detail);
        };
        parser.leave_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
            return static_cast<Renderer*>(self)->leave_block(type, detail);
        };
        parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
            return static_cast<Renderer*>(self)->enter_span(type, detail);
        };
        parser.leave_span = [](MD_SPANTYPE type, void*, void* self) {
            return static_cast<Renderer*>(self)->leave_span(type);
        };
        parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
            return static_cast<Renderer*>(self)->text(type, std::string_view(text, size));
        };
        // append() can only raise the flag, not stop the parse, so the flag is asked as well as
        // md4c's result.
        if (md_parse(source.data(), static_cast<MD_SIZE>(source.size()), &parser, this) != 0 || beyond_bounds_) return {};
        return std::move(out_);
    }

private:
    // A quote or a list item: what stands before its first line and before the others.
    struct Container {
        // `first` and `rest` take the same number of columns, so room() need measure only one of
        // them.
        std::string first;
        std::string rest;
        bool quote = false;
        bool used = false;
    };
    struct List {
        bool ordered;
        bool tight;
        char mark;
        unsigned next;
        // Items begun so far; the first keeps the blank line owed to what came before the list.
        int items = 0;
    };

    int enter_block(MD_BLOCKTYPE type, void* detail) {
        if (beyond_bounds_) return 1;
        // In a tight list md4c reports no paragraphs, so an item's words may still be waiting when
        // a nested block starts; they are written first, before the new block changes the prefix.
        if (type != MD_BLOCK_TH && type != MD_BLOCK_TD && type != MD_BLOCK_TR && type != MD_BLOCK_THEAD &&
            type != MD_BLOCK_TBODY)
            flush();
        switch (type) {
            case MD_BLOCK_QUOTE: return push({"\xe2\x94\x82 ", "\xe2\x94\x82 ", true});  // "│ "
            case MD_BLOCK_UL: {
                const auto* ul = static_cast<MD_BLOCK_UL_DETAIL*>(detail);
                lists_.push_back({false, ul->is_tight != 0, ul->mark, 0});
                return 0;
            }
            case MD_BLOCK_OL: {
                const auto* ol = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
                lists_.push_back({true, ol->is_tight != 0, ol->mark_delimiter, ol->start});
                return 0;
            }
            case MD_BLOCK_LI: return enter_item(*static_cast<MD_BLOCK_LI_DETAIL*>(detail));
            case MD_BLOCK_HR: {
                separate();
                std::string rule;
                for (long long i = 0; i < std::min<long long>(room(), 40); ++i) rule += kRule;
                line(styled(rule, text_style::kDim));
                blank_due_ = true;
                return 0;
            }
            case MD_BLOCK_H:
                // While this is not 0, flush() leaves the words alone, so that leave_heading()
                // writes them.
                heading_ = static_cast<MD_BLOCK_H_DETAIL*>(detail)->level;
                block_style_ = heading_ == 1 ? text_style::kBold | text_style::kUnderline : text_style::kBold;
                return 0;
            case MD_BLOCK_CODE: {
                const auto* code = static_cast<MD_BLOCK_CODE_DETAIL*>(detail);
                verbatim_ = code->fence_char != 0 ? Verbatim::fenced : Verbatim::indented;
                language_ = attribute_text(code->lang);
                return 0;
            }
            case MD_BLOCK_HTML: verbatim_ = Verbatim::html; return 0;
            case MD_BLOCK_TABLE: table_ = std::make_unique<MarkdownTable>(); return 0;
            case MD_BLOCK_TR: if (table_) table_->add_row(); return 0;
            case MD_BLOCK_TH:
            case MD_BLOCK_TD:
                block_style_ = type == MD_BLOCK_TH ? text_style::kBold : 0;
                align_ = static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align;
                return 0;
            default: return 0;
        }
    }

    int leave_block(MD_BLOCKTYPE type, void*) {
        if (beyond_bounds_) return 1;
        // No span outlives its block, whatever the parser has left open.
        spans_.clear();
        // The words in inline_ already carry their styles, so none are lost. An image left open
        // would send the following text into image_alt_. link_ids_ stays, because words refer to
        // it by number.
        styles_.clear();
        links_open_.clear();
        link_text_.clear();
        image_depth_ = 0;
        switch (type) {
            case MD_BLOCK_QUOTE:
            case MD_BLOCK_LI:
                // Before the pop: the words belong to this container and need its prefix and its
                // width.
                flush();
                if (!containers_.empty()) containers_.pop_back();
                if (type == MD_BLOCK_QUOTE) blank_due_ = true;
                return 0;
            case MD_BLOCK_UL:
            case MD_BLOCK_OL:
                if (!lists_.empty()) lists_.pop_back();
                // Also after a nested list; enter_item() takes it back when the next item belongs
                // to a tight list.
                blank_due_ = true;
                return 0;
            case MD_BLOCK_H: return leave_heading();
            case MD_BLOCK_CODE:
            case MD_BLOCK_HTML: return leave_verbatim();
            case MD_BLOCK_THEAD: if (table_) table_->end_head(); return 0;
            case MD_BLOCK_TH:
            case MD_BLOCK_TD:
                block_style_ = 0;
                if (table_) table_->add_cell(std::exchange(inline_, InlineText()), align_);
                return 0;
            case MD_BLOCK_TABLE: return leave_table();
            default: flush(); return 0;
        }
    }

    int enter_span(MD_SPANTYPE type, void* detail) {
        if (beyond_bounds_) return 1;
        switch (type) {
            case MD_SPAN_EM: return open_span(type, text_style::kItalic);
            case MD_SPAN_STRONG: return open_span(type, text_style::kBold);
            case MD_SPAN_DEL: return open_span(type, text_style::kStrike);
            case MD_SPAN_U: return open_span(type, text_style::kUnderline);
            case MD_SPAN_CODE: return open_span(type, text_style::kCode);
            case MD_SPAN_A: {
                const std::string address = attribute_text(static_cast<MD_SPAN_A_DETAIL*>(detail)->href);
                // The id is taken before the push below: with two addresses stored it is 2, a
                // valid index only if this address is stored too. Otherwise it equals the size,
                // and add_words() sets no link.
                links_open_.push_back({address, link_text_.size(), link_ids_.size()});
                if (linkable(address)) link_ids_.push_back(address);
                return open_span(type, text_style::kUnderline);
            }
            case MD_SPAN_IMG:
                if (image_depth_++ == 0) {
                    image_source_ = attribute_text(static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src);
                    image_alt_.clear();
                }
                return 0;
            default: return 0;
        }
    }

    int open_span(MD_SPANTYPE type, std::uint8_t style) {
        spans_.push_back(type);
        styles_.push_back(style);
        return 0;
    }

    int leave_span(MD_SPANTYPE type) {
        if (beyond_bounds_) return 1;
        if (type == MD_SPAN_IMG) {
            if (image_depth_ > 0 && --image_depth_ == 0) {
                // The description is complete only when the outermost image ends. It is added in
                // the styles and link around the image, as in "[image: a cat] (cat.png)".
                const std::string alt = trimmed(image_alt_);
                add_words(alt.empty() ? "[image]" : "[image: " + alt + "]");
                inline_.add_blank();
                add_words("(" + image_source_ + ")", text_style::kDim);
            }
            return 0;
        }
        // md4c may leave a span it never entered: only the innermost open span is closed.
        if (spans_.empty() || spans_.back() != type) return 0;
        spans_.pop_back();
        styles_.pop_back();
        if (type == MD_SPAN_A) leave_link();
        return 0;
    }

    int text(MD_TEXTTYPE type, std::string_view text) {
        if (beyond_bounds_) return 1;
        if (verbatim_ != Verbatim::none) {
            verbatim_text_ += text;
            return 0;
        }
        std::string words;
        switch (type) {
            case MD_TEXT_BR: if (image_depth_ == 0) inline_.add_break(); return 0;
            case MD_TEXT_SOFTBR: words = " "; break;
            case MD_TEXT_NULLCHAR: words = "\xef\xbf\xbd"; break;
            case MD_TEXT_ENTITY: words = entity_text(text); break;
            default: words = std::string(text); break;
        }
        if (image_depth_ > 0) {
            // Not added to link_text_: a link around nothing but an image has an empty text there,
            // so its address is shown after the image.
            image_alt_ += words;
            return 0;
        }
        if (!links_open_.empty()) link_text_ += words;
        add_words(words, 0, type == MD_TEXT_CODE);
        return 0;
    }

    // Words of the source in the current styles and link.
    void add_words(const std::string& words, std::uint8_t extra = 0, bool glued = false) {
        std::uint8_t style = extra | block_style_;
        for (const std::uint8_t s : styles_) style |= s;
        int link = -1;
        if (!links_open_.empty() && links_open_.back().id < link_ids_.size()) link = static_cast<int>(links_open_.back().id);
        inline_.add(visible_words(words), style, link, glued);
    }

    int enter_item(const MD_BLOCK_LI_DETAIL& item) {
        if (lists_.empty()) return push({"", "", false});
        List& list = lists_.back();
        std::string marker = list.ordered ? std::to_string(list.next++) + list.mark : std::string(1, list.mark);
        marker += ' ';
        if (item.is_task) marker += std::string("[") + item.task_mark + "] ";
        // The items of a tight list follow each other without a blank line.
        if (list.tight && list.items > 0) blank_due_ = false;
        ++list.items;
        // Blanks as wide as the marker, so that further lines stand under the item's text: "- [x]
        // " gives six.
        return push({marker, std::string(static_cast<size_t>(text_columns(marker)), ' '), false});
    }

    // Opens a container. With 24 open, quotes and items counted together, the next is refused and
    // the flag stays set, so every later callback returns 1.
    int push(Container container) {
        // md4c does not always pass a callback's refusal on: the flag says it.
        if (containers_.size() >= kDeepestNesting) beyond_bounds_ = true;
        if (beyond_bounds_) return 1;
        containers_.push_back(std::move(container));
        return 0;
    }

    // leave_span() has popped the span's style, and the link is popped here before words are
    // added, so the address carries neither this link's underline nor its number.
    void leave_link() {
        if (links_open_.empty()) return;
        const OpenLink link = links_open_.back();
        links_open_.pop_back();
        const std::string text = trimmed(link_text_.substr(link.text_start));
        link_text_.resize(link.text_start);
        if (!links_open_.empty()) link_text_ += text;
        // An e-mail address written in <> has "mailto:" before it in its href only; the two count
        // as the same.
        if (!link.address.empty() && text != link.address && "mailto:" + text != link.address) {
            inline_.add_blank();
            add_words("(" + link.address + ")", text_style::kDim);
        }
    }

    // The words took the heading's style when they were added, so it can be cleared first;
    // heading_ must last until the underline is written.
    int leave_heading() {
        block_style_ = 0;
        const std::vector<std::string> lines = wrapped();
        separate();
        for (const std::string& text : lines) line(text);
        // Without styles the two top levels are underlined as Markdown's other form of them writes it.
        if (!look_.colour && heading_ <= 2 && !lines.empty()) {
            const long long width = InlineText::widest(lines);
            line(std::string(static_cast<size_t>(width), heading_ == 1 ? '=' : '-'));
        }
        heading_ = 0;
        blank_due_ = true;
        return 0;
    }

    int leave_verbatim() {
        separate();
        const bool code = verbatim_ != Verbatim::html;
        if (verbatim_ == Verbatim::fenced && !language_.empty())
            line(styled("    " + visible_text(language_), text_style::kDim));
        std::string_view rest = verbatim_text_;
        // Without this the last line feed would give an empty line at the end: "a\nb\n" is two
        // lines. An empty block still writes one line, since the loop ends only after writing.
        if (rest.ends_with('\n')) rest.remove_suffix(1);
        while (true) {
            const size_t end = rest.find('\n');
            const std::string shown = visible_code_line(rest.substr(0, end));
            line(code ? styled("    " + shown, text_style::kCode) : shown);
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
        verbatim_ = Verbatim::none;
        verbatim_text_.clear();
        blank_due_ = true;
        return 0;
    }

    int leave_table() {
        if (!table_) return 0;
        separate();
        for (const std::string& text : table_->lines(room(), look_, link_ids_)) line(text);
        table_.reset();
        blank_due_ = true;
        return 0;
    }

    // The inline text gathered so far, as a paragraph.
    void flush() {
        if (inline_.empty() || heading_ != 0 || table_) return;
        const std::vector<std::string> lines = wrapped();
        separate();
        for (const std::string& text : lines) line(text);
        // No blank line follows a paragraph directly in an item of a tight list, so a nested list
        // starts right below it. A paragraph in a quote within such an item is still followed by
        // one.
        blank_due_ = lists_.empty() || !lists_.back().tight || containers_.empty() || containers_.back().quote;
    }

    std::vector<std::string> wrapped() {
        std::vector<std::string> lines = inline_.lines(room(), look_, link_ids_);
        inline_ = InlineText();
        return lines;
    }

    // Columns left beside the open containers. On 80 columns, a quote and a "- " item leave 76; a
    // width of 200 counts as 100. Where containers take 28 of 30 the result is 10, and lines may
    // run past the width.
    long long room() const {
        long long used = 0;
        for (const Container& container : containers_) used += text_columns(container.rest);
        const long long width = std::min(look_.width, 100LL);
        return std::max(width - used, std::min(width, kNarrowest));
    }

    // Writes the blank line owed, once however many blocks asked for it. Waiting for the next
    // block keeps it off the end of the output and gives it the bars of the quotes then open.
    void separate() {
        if (!blank_due_ || out_.empty()) return;
        blank_due_ = false;
        // The bars of the quotes it stands in, and no blank at its end.
        size_t quotes = containers_.size();
        while (quotes > 0 && !containers_[quotes - 1].quote) --quotes;
        // `quotes` counts the containers up to the innermost quote; those inside it would add only
        // blanks. A quote within a "- " item gives two blanks and a bar, an item within a quote
        // just the bar.
        std::string blank;
        for (size_t i = 0; i + 1 < quotes; ++i)
            blank += containers_[i].quote ? quote_bar(containers_[i].rest) : containers_[i].rest;
        if (quotes > 0) blank += quote_bar("\xe2\x94\x82");  // "│"
        append(blank);
    }

    // Writes one line behind the prefixes of all open containers. Each gives its marker once: "- -
    // a" puts both markers on the first line, and the next begins with four blanks.
    void line(const std::string& text) {
        std::string prefix;
        for (Container& container : containers_) {
            const std::string& part = container.used ? container.rest : container.first;
            prefix += container.quote ? quote_bar(part) : part;
            container.used = true;
        }
        append(prefix + text);
    }

    // The one place out_ grows, which is why the bound is checked here; the 1 is the line feed.
    // Once the flag is set nothing more is written.
    void append(const std::string& text) {
        if (out_.size() + text.size() + 1 > most_bytes_) beyond_bounds_ = true;
        if (beyond_bounds_) return;
        out_ += text;
        out_ += '\n';
    }

    std::string quote_bar(const std::string& bar) const { return styled(bar, text_style::kDim); }
    std::string styled(const std::string& text, std::uint8_t style) const {
        return look_.colour ? style_escape(style) + text + style_escape(0) : text;
    }
    static std::string trimmed(std::string text) {
        while (text.ends_with(' ')) text.pop_back();
        while (text.starts_with(' ')) text.erase(0, 1);
        return text;
    }

    enum class Verbatim { none, fenced, indented, html };
    struct OpenLink {
        std::string address;
        size_t text_start;
        size_t id;  // its number among the hyperlinks, when it is one
    };

    const MarkdownLook& look_;
    const size_t most_bytes_;  // a rendering that would pass this many bytes is not shown
    std::string out_;
    bool beyond_bounds_ = false;  // nested too deep, or the rendering would be too large
    bool blank_due_ = false;
    std::vector<Container> containers_;
    std::vector<List> lists_;
    std::vector<MD_SPANTYPE> spans_;     // the spans open, innermost last
    std::vector<std::uint8_t> styles_;  // the style of each
    std::uint8_t block_style_ = 0;      // a heading's or a head cell's
    InlineText inline_;
    unsigned heading_ = 0;
    Verbatim verbatim_ = Verbatim::none;
    std::string verbatim_text_;
    std::string language_;
    std::unique_ptr<MarkdownTable> table_;
    MD_ALIGN align_ = MD_ALIGN_DEFAULT;
    // The addresses of the hyperlinks, in order; words hold indexes into it, so it only grows
    // during a parse.
    std::vector<std::string> link_ids_;
    std::vector<OpenLink> links_open_;
    std::string link_text_;
    int image_depth_ = 0;
    std::string image_source_;
    std::string image_alt_;
};

}  // namespace

// Drops a carriage return only right before a line feed: "a\r\nb" becomes "a\nb\n", while a lone
// one goes on to visible_lines(). An empty source gets no line feed.
std::string markdown_source(std::string_view source) {
    std::string text;
    text.reserve(source.size() + 1);
    for (size_t at = 0; at < source.size(); ++at)
        if (!(source[at] == '\r' && at + 1 < source.size() && source[at + 1] == '\n')) text += source[at];
    if (!text.empty() && !text.ends_with('\n')) text += '\n';
    return visible_lines(text);
}

std::string terminal_markdown(std::string_view source, const MarkdownLook& look) {
    // Checked first, so the cast of the size to MD_SIZE in render() loses nothing. A text of
    // exactly the limit is rendered.
    if (source.size() > kMostMarkdownBytes) return markdown_source(source);
    Renderer renderer(look, source.size());
    std::optional<std::string> shown = renderer.render(source);
    return shown ? *shown : markdown_source(source);
}
