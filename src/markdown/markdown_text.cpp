/*
 * Turns raw pieces of Markdown into text ready to show. attribute_text joins the parts of an md4c
 * attribute and hands its entities to entity_text, which decodes numeric ones and a few names. The
 * visible functions deal with tabs before they call visible_text, and linkable judges whether an
 * address may become a link.
 */
#include "markdown/markdown_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "text/utf8.h"
#include "text/visible_text.h"

namespace {

constexpr std::string_view kReplacement = "\xef\xbf\xbd";

// The named entities written most, beyond which a name is shown as it is.
constexpr std::array<std::pair<std::string_view, char32_t>, 12> kNamed = {{
    {"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}, {"nbsp", 0xA0},
    {"copy", 0xA9}, {"reg", 0xAE}, {"ndash", 0x2013}, {"mdash", 0x2014}, {"hellip", 0x2026}, {"middot", 0xB7},
}};

// Only the text is lowered, so the start must be given in lower case.
bool starts_without_case(std::string_view text, std::string_view start) {
    if (text.size() < start.size()) return false;
    for (size_t i = 0; i < start.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != start[i]) return false;
    return true;
}

}  // namespace

std::string entity_text(std::string_view entity) {
    if (entity.size() < 3 || entity.front() != '&' || entity.back() != ';') return std::string(entity);
    const std::string_view name = entity.substr(1, entity.size() - 2);
    std::string out;
    if (name.front() == '#') {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        unsigned long long code = 0;
        for (const char c : name.substr(hex ? 2 : 1)) {
            const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                              : hex && std::isxdigit(static_cast<unsigned char>(c))
                                  ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                                  : -1;
            if (digit < 0) return std::string(entity);
            // Capped one above the highest code point at every digit, so a long run of digits
            // cannot overflow and stays out of range. "&#x41;" goes 4, then 4 * 16 + 1 = 65, which
            // is "A".
            code = std::min<unsigned long long>(code * (hex ? 16 : 10) + static_cast<unsigned>(digit), 0x110000);
        }
        // Zero, surrogates and numbers past the range have no character to show. An entity with no
        // digits, such as "&#;", also ends here with code 0.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::string(kReplacement);
        append_utf8(out, static_cast<char32_t>(code));
        return out;
    }
    // Names are compared exactly, so "&AMP;" is returned as written.
    for (const auto& [known, code] : kNamed)
        if (known == name) {
            append_utf8(out, code);
            return out;
        }
    return std::string(entity);
}

std::string attribute_text(const MD_ATTRIBUTE& attribute) {
    std::string text;
    // The offsets end with one equal to the size, which stops the loop and also lets part i end at
    // offset i + 1.
    for (size_t i = 0; attribute.substr_offsets != nullptr && attribute.substr_offsets[i] < attribute.size; ++i) {
        const std::string_view part(attribute.text + attribute.substr_offsets[i],
                                    attribute.substr_offsets[i + 1] - attribute.substr_offsets[i]);
        if (attribute.substr_types[i] == MD_TEXT_ENTITY) text += entity_text(part);
        else if (attribute.substr_types[i] == MD_TEXT_NULLCHAR) text += kReplacement;
        else text += part;
    }
    return text;
}

std::string visible_words(std::string_view text) {
    std::string words(text);
    // InlineText::add splits words only at ' ', so a tab has to become one to be a place to break.
    std::replace(words.begin(), words.end(), '\t', ' ');
    return visible_text(words);
}

std::string visible_code_line(std::string_view line) {
    std::string expanded;
    size_t column = 0;
    for (const char c : line) {
        if (c == '\t') {
            // Tab stops are every 4 columns: in "ab\tc" the tab stands at column 2 and becomes 2
            // blanks, so c starts at column 4.
            const size_t blanks = 4 - column % 4;
            expanded.append(blanks, ' ');
            column += blanks;
            continue;
        }
        expanded += c;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so a character of several bytes
        // counts as one column.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
    }
    return visible_text(expanded);
}

bool linkable(std::string_view address) {
    if (!starts_without_case(address, "http://") && !starts_without_case(address, "https://") &&
        !starts_without_case(address, "mailto:"))
        return false;
    // LineWriter copies a link's address unchanged into its escape, where a control character such
    // as ESC would end it early; blanks and bytes beyond ASCII are refused as well.
    return std::all_of(address.begin(), address.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}
