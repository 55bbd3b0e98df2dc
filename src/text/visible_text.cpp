#include "text/visible_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/display_width.h"
#include "text/hex.h"
#include "text/utf8.h"

namespace {

// What starts at a position of the text, and how it is shown.
struct Piece {
    enum Kind { plain, caret, u_escape, x_escape } kind;
    size_t length;  // bytes
    unsigned code;  // caret and u_escape: the code point; x_escape: the byte
};

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Characters that reorder or hide text without being controls, by Unicode's data: shown like the
// C1 controls.
bool is_disguising(char32_t cp) { return (width_kind_of(cp) & width_kind::kInvisible) != 0; }

// The length of the UTF-8 character at `pos` (well formed: no overlong form, no surrogate, nothing
// beyond U+10FFFF), or 0 when the byte there starts none.
size_t utf8_length(std::string_view text, size_t pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) length = 2;
    else if (c >= 0xE0 && c <= 0xEF) length = 3, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4) length = 4, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
    if (length == 0 || pos + length > text.size()) return 0;
    const auto second = static_cast<unsigned char>(text[pos + 1]);
    if (second < low || second > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (!is_continuation(static_cast<unsigned char>(text[pos + k]))) return 0;
    return length;
}

Piece piece_at(std::string_view text, size_t pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x20 || c == 0x7F) return {Piece::caret, 1, c};
    if (c < 0x80) return {Piece::plain, 1, c};
    const size_t length = utf8_length(text, pos);
    if (length == 0) return {Piece::x_escape, 1, c};
    size_t next = pos;
    const char32_t cp = next_code_point(text, next);
    if (cp <= 0x9F || is_disguising(cp)) return {Piece::u_escape, length, static_cast<unsigned>(cp)};
    return {Piece::plain, length, static_cast<unsigned>(cp)};
}

// The visible form of a piece that is not plain.
void append_shown(std::string& out, const Piece& piece) {
    switch (piece.kind) {
        case Piece::caret:
            out += '^';
            out += piece.code == 0x7F ? '?' : static_cast<char>(piece.code + 0x40);
            return;
        case Piece::u_escape: return append_u_escape(out, piece.code);
        case Piece::x_escape:
            out += "\\x";
            append_hex(out, piece.code, 2);
            return;
        case Piece::plain: return;
    }
}

// Bytes that are plain whatever follows them: printable ASCII. Everything else is looked at.
bool is_plain_ascii(char c) { return c >= 0x20 && c < 0x7F; }

std::string visible(std::string_view text, bool keep_lines) {
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        if (is_plain_ascii(text[pos]) || (keep_lines && (text[pos] == '\n' || text[pos] == '\t'))) {
            out += text[pos++];
            continue;
        }
        const Piece piece = piece_at(text, pos);
        if (piece.kind == Piece::plain) out.append(text, pos, piece.length);
        else append_shown(out, piece);
        pos += piece.length;
    }
    return out;
}

// The length of the run of plain ASCII that starts the text, 16 bytes at a time where the
// processor allows: most of what a listing shows is such a run.
size_t plain_ascii_run(std::string_view text) {
    size_t pos = 0;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(0x1F);
    const __m128i above = _mm_set1_epi8(0x7F);
    for (; text.size() - pos >= 16; pos += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
        // Signed comparison: bytes from 0x80 on are negative, so not above 0x1F.
        const __m128i plain = _mm_and_si128(_mm_cmpgt_epi8(bytes, below), _mm_cmplt_epi8(bytes, above));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(plain));
        if (mask != 0xFFFF) return pos + static_cast<size_t>(__builtin_ctz(~mask));
    }
#endif
    while (pos < text.size() && is_plain_ascii(text[pos])) ++pos;
    return pos;
}

}  // namespace

std::string visible_text(std::string_view text) { return visible(text, false); }

std::string visible_lines(std::string_view text) { return visible(text, true); }

bool needs_visible_form(std::string_view text) {
    for (size_t pos = plain_ascii_run(text); pos < text.size();) {
        if (is_plain_ascii(text[pos])) {
            ++pos;
            continue;
        }
        const Piece piece = piece_at(text, pos);
        if (piece.kind != Piece::plain) return true;
        pos += piece.length;
    }
    return false;
}

std::string with_escaped_strings(std::string_view text) {
    // Inside strings every piece that is not plain becomes a \u escape, which JSON reads as the
    // same character; outside them only JSON's blanks may stand (a carriage return only before a
    // line feed), and anything else spoils a later check of the result as JSON. A byte that starts no UTF-8 character cannot be escaped in JSON: "\x9b" does
    // that too.
    std::string escaped;
    escaped.reserve(text.size());
    bool in_string = false;
    for (size_t pos = 0; pos < text.size();) {
        const char ch = text[pos];
        const bool line_end = ch == '\r' && text.substr(pos, 2) == "\r\n";  // overwrites nothing
        if (is_plain_ascii(ch) || (!in_string && (ch == '\n' || ch == '\t' || line_end))) {
            escaped += ch;
            ++pos;
            if (ch == '"') {
                in_string = !in_string;
            } else if (ch == '\\' && in_string && pos < text.size() && is_plain_ascii(text[pos])) {
                escaped += text[pos++];  // an escaped quote does not end the string
            }
            continue;
        }
        const Piece piece = piece_at(text, pos);
        if (piece.kind == Piece::plain) escaped.append(text, pos, piece.length);
        else if (in_string && piece.kind != Piece::x_escape) append_u_escape(escaped, piece.code);
        else append_shown(escaped, piece);
        pos += piece.length;
    }
    return escaped;
}
