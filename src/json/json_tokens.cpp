/*
 * Turns the raw characters of JSON strings and numbers into text and values. Strings go through
 * unescape, which copies the plain runs and hands each backslash to read_escape. Numbers are
 * measured by number_length; is_number requires that measure to cover the whole token, and the
 * integer flag then decides whether append_number copies the digits or converts through number_of.
 * No state is kept between calls.
 */
#include "json/json_tokens.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "json/json_text.h"
#include "text/hex.h"
#include "text/utf8.h"

namespace json_tokens {

// On false, `pos` may already stand past the backslash and its letter, so a caller must not resume
// from it.
bool read_escape(std::string_view raw, size_t& pos, char32_t& cp) {
    if (pos + 1 >= raw.size()) return false;
    const char kind = raw[pos + 1];
    pos += 2;
    switch (kind) {
        case '"': case '\\': case '/': cp = static_cast<unsigned char>(kind); return true;
        case 'b': cp = '\b'; return true;
        case 'f': cp = '\f'; return true;
        case 'n': cp = '\n'; return true;
        case 'r': cp = '\r'; return true;
        case 't': cp = '\t'; return true;
        case 'u': break;
        default: return false;
    }
    unsigned high = 0;
    if (!read_hex4(raw, pos, high)) return false;
    pos += 4;
    cp = high;
    unsigned low = 0;
    // The second escape is only looked at here: unless it is a low half, `pos` stays before it and
    // the next call reads it on its own.
    if (high >= 0xD800 && high <= 0xDBFF && raw.substr(pos, 2) == "\\u" && read_hex4(raw, pos + 2, low) &&
        low >= 0xDC00 && low <= 0xDFFF) {
        pos += 6;
        cp = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
    }
    return true;
}

// With a null `out` the escapes are only checked.
bool unescape(std::string_view raw, std::string* out, bool keep_halves) {
    for (size_t pos = 0; pos < raw.size();) {
        const size_t slash = raw.find('\\', pos);
        if (out) out->append(raw.substr(pos, slash == std::string_view::npos ? raw.npos : slash - pos));
        if (slash == std::string_view::npos) return true;
        pos = slash;
        char32_t cp = 0;
        if (!read_escape(raw, pos, cp)) return false;
        if (cp >= 0xD800 && cp <= 0xDFFF && !keep_halves) cp = 0xFFFD;
        if (out) append_utf8(*out, cp);
    }
    return true;
}

size_t number_length(std::string_view text, bool& integer) {
    size_t pos = 0;
    const auto digits = [&] {
        const size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        return pos > start;
    };
    if (pos < text.size() && text[pos] == '-') ++pos;
    // A leading zero ends the integer part, so "01" measures 1 and is_number refuses it.
    if (pos < text.size() && text[pos] == '0') ++pos;
    else if (!digits()) return 0;
    integer = true;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        integer = false;
        if (!digits()) return 0;
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        integer = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        if (!digits()) return 0;
    }
    return pos;
}

bool is_number(std::string_view token, bool& integer) {
    const size_t length = number_length(token, integer);
    return length > 0 && length == token.size();
}

Number number_of(std::string_view token, bool integer) {
    Number number{Number::real};
    const char* first = token.data();
    const char* last = first + token.size();
    if (integer) {
        if (token[0] == '-') {
            if (std::from_chars(first, last, number.s).ec == std::errc()) {
                number.kind = Number::signed_integer;
                return number;
            }
        } else if (std::from_chars(first, last, number.u).ec == std::errc()) {
            number.kind = Number::unsigned_integer;
            return number;
        }
    }
    // Integers beyond 64 bits, such as 18446744073709551616, end here too; the copy supplies the
    // terminating null that strtod needs.
    number.d = std::strtod(std::string(token).c_str(), nullptr);
    return number;
}

}  // namespace json_tokens

void append_number(std::string& out, std::string_view token) {
    bool integer = false;
    json_tokens::is_number(token, integer);
    // Integers never pass through number_of, so digits beyond 64 bits survive; "-0.0" is no
    // integer and takes the double's way.
    if (integer) {
        out += token == "-0" ? std::string_view("0") : token;
        return;
    }
    const double value = json_tokens::number_of(token, false).d;
    if (std::isfinite(value)) out += Json(value).dump();
    else out += token;  // no double holds it: the text received is all there is
}

std::string key_text(std::string_view raw) {
    std::string text;
    json_tokens::unescape(raw, &text, true);
    return text;
}
