#include "json/json_tokens.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "json/json_text.h"

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool read_hex4(std::string_view raw, size_t pos, unsigned& value) {
    if (pos + 4 > raw.size()) return false;
    value = 0;
    for (size_t k = 0; k < 4; ++k) {
        const int digit = hex_value(raw[pos + k]);
        if (digit < 0) return false;
        value = (value << 4) | static_cast<unsigned>(digit);
    }
    return true;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

namespace json_tokens {

bool unescape(std::string_view raw, std::string* out, bool keep_halves) {
    for (size_t pos = 0; pos < raw.size();) {
        const size_t slash = raw.find('\\', pos);
        if (out) out->append(raw.substr(pos, slash == std::string_view::npos ? raw.npos : slash - pos));
        if (slash == std::string_view::npos) return true;
        if (slash + 1 >= raw.size()) return false;
        const char kind = raw[slash + 1];
        pos = slash + 2;
        char plain = 0;
        switch (kind) {
            case '"': case '\\': case '/': plain = kind; break;
            case 'b': plain = '\b'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            case 'u': break;
            default: return false;
        }
        if (plain) {
            if (out) *out += plain;
            continue;
        }
        unsigned high = 0;
        if (!read_hex4(raw, pos, high)) return false;
        pos += 4;
        char32_t cp = high;
        unsigned low = 0;
        if (high >= 0xD800 && high <= 0xDBFF && pos + 2 <= raw.size() && raw[pos] == '\\' && raw[pos + 1] == 'u' &&
            read_hex4(raw, pos + 2, low) && low >= 0xDC00 && low <= 0xDFFF) {
            pos += 6;
            cp = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
        } else if (high >= 0xD800 && high <= 0xDFFF && !keep_halves) {
            cp = 0xFFFD;
        }
        if (out) append_utf8(*out, cp);
    }
    return true;
}

bool is_number(std::string_view token, bool& integer) {
    size_t pos = 0;
    const auto digits = [&] {
        const size_t start = pos;
        while (pos < token.size() && token[pos] >= '0' && token[pos] <= '9') ++pos;
        return pos > start;
    };
    if (pos < token.size() && token[pos] == '-') ++pos;
    if (pos < token.size() && token[pos] == '0') ++pos;
    else if (!digits()) return false;
    integer = true;
    if (pos < token.size() && token[pos] == '.') {
        ++pos;
        integer = false;
        if (!digits()) return false;
    }
    if (pos < token.size() && (token[pos] == 'e' || token[pos] == 'E')) {
        ++pos;
        integer = false;
        if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) ++pos;
        if (!digits()) return false;
    }
    return pos == token.size();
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
    number.d = std::strtod(std::string(token).c_str(), nullptr);
    return number;
}

}  // namespace json_tokens

void append_number(std::string& out, std::string_view token) {
    using json_tokens::Number;
    bool integer = false;
    json_tokens::is_number(token, integer);
    const Number number = json_tokens::number_of(token, integer);
    if (number.kind == Number::real && !std::isfinite(number.d)) {
        out += token;  // no double holds it: the text received is all there is
    } else if (number.kind == Number::unsigned_integer || (number.kind == Number::signed_integer && number.s != 0)) {
        out += token;
    } else if (number.kind == Number::signed_integer) {
        out += '0';  // "-0"
    } else {
        out += Json(number.d).dump();
    }
}

std::string key_text(std::string_view raw) {
    std::string text;
    json_tokens::unescape(raw, &text, true);
    return text;
}
