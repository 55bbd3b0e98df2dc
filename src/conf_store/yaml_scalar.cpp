/*
 * Reads and writes single YAML scalars. For reading, resolve_plain tries the fixed words, then
 * integers, then floats: integer_like and float_like decide by shape alone, and resolve_int or
 * resolve_float then computes the value. For writing, scalar passes texts to text_scalar, which
 * picks the plain, single-quoted or double-quoted form. That choice calls resolve_plain again, so
 * a change to what reads as a number or a word also changes what gets quoted.
 */
#include "conf_store/yaml_scalar.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string_view>

#include "text/hex.h"
#include "text/utf8.h"

bool yaml_printable(char32_t cp) {
    return cp == 0x09 || cp == 0x0A || cp == 0x0D || (cp >= 0x20 && cp <= 0x7E) || cp == 0x85 ||
           (cp >= 0xA0 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// ---------------------------------------------------------------- recognising plain scalars

namespace {

using View = std::string_view;
constexpr size_t kNone = View::npos;

bool digit(char c) { return c >= '0' && c <= '9'; }
bool digit_(char c) { return digit(c) || c == '_'; }
bool binary_(char c) { return c == '0' || c == '1' || c == '_'; }
bool octal_(char c) { return (c >= '0' && c <= '7') || c == '_'; }
bool hex_(char c) { return hex_value(c) >= 0 || c == '_'; }

// The position after the run of characters that `accepted` takes, from `at` on.
template <typename Accepted>
size_t skip(View t, size_t at, Accepted accepted) {
    while (at < t.size() && accepted(t[at])) ++at;
    return at;
}

// One or more characters that `accepted` takes, from `at` to the end.
template <typename Accepted>
bool rest_is(View t, size_t at, Accepted accepted) {
    // The first test demands at least one character, so a bare "0x" is no integer and stays text.
    return at < t.size() && skip(t, at, accepted) == t.size();
}

bool one_of(View t, std::initializer_list<View> words) {
    for (const View word : words)
        if (t == word) return true;
    return false;
}

View without_sign(View t) { return !t.empty() && (t[0] == '-' || t[0] == '+') ? t.substr(1) : t; }

// The groups ":" [0-5]?[0-9], one or more, from `at`: the position after the last one, or kNone.
size_t sexagesimal_groups(View t, size_t at) {
    size_t end = kNone;
    while (at < t.size() && t[at] == ':') {
        const size_t digits_end = skip(t, at + 1, digit);
        const size_t count = digits_end - (at + 1);
        // A bad group ends the scan but keeps the end of the last good one. Callers compare that
        // position with the text's length: "1:30" ends at 4 and matches, while "1:75" gives kNone,
        // which matches no length.
        if (count == 0 || count > 2 || (count == 2 && t[at + 1] > '5')) break;
        end = at = digits_end;
    }
    return end;
}

// [-+]? then 0b[01_]+ | 0x[0-9a-fA-F_]+ | 0 | 0[0-7_]+ | [1-9][0-9_]* | [1-9][0-9_]*(:[0-5]?[0-9])+
bool integer_like(View t) {
    const View r = without_sign(t);
    if (r.starts_with("0b") && rest_is(r, 2, binary_)) return true;
    if (r.starts_with("0x") && rest_is(r, 2, hex_)) return true;
    // A leading zero means octal, so "017" passes here, while "08" fails and is turned away by the
    // next line: it stays text.
    if (r == "0" || (r.size() > 1 && r[0] == '0' && rest_is(r, 1, octal_))) return true;
    if (r.empty() || r[0] < '1' || r[0] > '9') return false;
    const size_t digits_end = skip(r, 1, digit_);
    return digits_end == r.size() || sexagesimal_groups(r, digits_end) == r.size();
}

// Nothing, or [eE][-+][0-9]+ up to the end.
bool exponent_or_end(View t, size_t at) {
    if (at == t.size()) return true;
    // The exponent's sign is required: "1.0e+5" is a float, "1.0e5" stays text.
    return (t[at] == 'e' || t[at] == 'E') && at + 1 < t.size() && (t[at + 1] == '-' || t[at + 1] == '+') &&
           rest_is(t, at + 2, digit);
}

// [-+]?[0-9][0-9_]*\.[0-9_]*<exponent>? | \.[0-9][0-9_]*<exponent>? | [-+]?\.(inf|Inf|INF) | \.(nan|NaN|NAN)
// | [-+]?[0-9][0-9_]*(:[0-5]?[0-9])+\.[0-9_]*
bool float_like(View t) {
    if (one_of(t, {".nan", ".NaN", ".NAN"})) return true;
    // Looks at t with its sign still on, so ".5" is a float but "-.5" is not: the signed forms
    // below need a digit first or one of the .inf words.
    if (t.size() > 1 && t[0] == '.' && digit(t[1])) return exponent_or_end(t, skip(t, 2, digit_));
    const View r = without_sign(t);
    if (one_of(r, {".inf", ".Inf", ".INF"})) return true;
    if (r.empty() || !digit(r[0])) return false;
    size_t at = skip(r, 1, digit_);
    if (at < r.size() && r[at] == ':') {
        at = sexagesimal_groups(r, at);
        // Without the dot a base 60 number belongs to integer_like; "1:30.5" is accepted here, and
        // no exponent may follow.
        return at != kNone && at < r.size() && r[at] == '.' && skip(r, at + 1, digit_) == r.size();
    }
    return at < r.size() && r[at] == '.' && exponent_or_end(r, skip(r, at + 1, digit_));
}

// [0-9]{4}-[0-9][0-9]?-[0-9]...: read as a date by some YAML readers.
bool timestamp_like(View t) {
    // Eight characters is the shortest form, as in "2024-1-5". resolve_plain leaves such a text
    // alone; the test serves needs_quotes.
    if (t.size() < 8 || skip(t, 0, digit) != 4 || t[4] != '-') return false;
    const size_t month_end = skip(t, 5, digit);
    if (month_end == 5 || month_end > 7 || month_end >= t.size() || t[month_end] != '-') return false;
    return month_end + 1 < t.size() && digit(t[month_end + 1]);
}

// ---------------------------------------------------------------- resolving them

std::string without_underscores(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '_') out += c;
    return out;
}

// Splits a leading sign off; returns -1 or 1.
int take_sign(std::string& digits) {
    int sign = 1;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        if (digits[0] == '-') sign = -1;
        digits.erase(0, 1);
    }
    return sign;
}

// An integer beyond the range of long long, as the nearest double.
double wide_integer(const std::string& digits, int base) {
    // strtod rounds a decimal once, from all its digits. It cannot read base 2 or 8, so the other
    // bases are summed digit by digit, with letters counting from 10.
    if (base == 10) return std::strtod(digits.c_str(), nullptr);
    double value = 0;
    for (const char c : digits) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        value = value * base + d;
    }
    return value;
}

Json integer_or_wide(double value) {
    // 2^63 itself does not fit: only values below it convert.
    if (value >= -9223372036854775808.0 && value < 9223372036854775808.0) return Json(static_cast<long long>(value));
    return Json(value);
}

Json sexagesimal(const std::string& digits, int sign, bool as_float) {
    double value = 0;
    std::stringstream parts(digits);
    // Each part multiplies what came before by 60: "1:30:5" gives 1, then 90, then 5405. Reading
    // the parts with strtod lets the last one carry a fraction, so "1:30.5" gives 90.5.
    std::string part;
    while (std::getline(parts, part, ':')) value = value * 60 + std::strtod(part.c_str(), nullptr);
    if (as_float) return Json(sign * value);
    return integer_or_wide(sign * value);
}

Json resolve_int(const std::string& text) {
    std::string digits = without_underscores(text);
    const int sign = take_sign(digits);
    // Must come before the conversion below, since strtoll stops at the first colon and would read
    // "1:30" as 1.
    if (digits.find(':') != std::string::npos) return sexagesimal(digits, sign, false);
    int base = 10;
    // The prefix is cut off here because strtoll gets the base separately: "0b101" gives 5,
    // "-0x1F" gives -31 and "017" gives 15.
    if (digits.starts_with("0b")) { base = 2; digits.erase(0, 2); }
    else if (digits.starts_with("0x")) { base = 16; digits.erase(0, 2); }
    else if (digits.size() > 1 && digits[0] == '0') { base = 8; digits.erase(0, 1); }
    // Reached by shapes such as "0x_", which integer_like accepts and which have no digit left
    // once underscores and prefix are gone.
    if (digits.empty()) return Json(0);
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would look
    // like a new one. The sign is already split off, so the value is not negative and applying the
    // sign cannot overflow.
    errno = 0;
    const long long value = std::strtoll(digits.c_str(), nullptr, base);
    if (errno == ERANGE) return Json(sign * wide_integer(digits, base));
    return Json(sign * value);
}

Json resolve_float(const std::string& text) {
    std::string digits = without_underscores(text);
    const int sign = take_sign(digits);
    std::string lower = digits;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == ".inf") return Json(sign * INFINITY);
    if (lower == ".nan") return Json(NAN);
    if (digits.find(':') != std::string::npos) return sexagesimal(digits, sign, true);
    // Beyond the range of a double the value is infinite, as in other YAML readers.
    return Json(sign * std::strtod(digits.c_str(), nullptr));
}

}  // namespace

Json resolve_plain(const std::string& text) {
    if (one_of(text, {"~", "null", "Null", "NULL", ""})) return Json();
    if (one_of(text, {"yes", "Yes", "YES", "true", "True", "TRUE", "on", "On", "ON"})) return Json(true);
    if (one_of(text, {"no", "No", "NO", "false", "False", "FALSE", "off", "Off", "OFF"})) return Json(false);
    // The shape tests guard the conversions, because strtoll and strtod accept a valid beginning
    // and ignore the rest: "1.2.3" fails both tests and stays text instead of becoming 1.2.
    if (integer_like(text)) return resolve_int(text);
    if (float_like(text)) return resolve_float(text);
    return Json(text);
}

// ---------------------------------------------------------------- writing scalars

namespace {

bool needs_double_quotes(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        // next_code_point moves i forward. Tab and line ends are printable to YAML, yet the test
        // below 0x20 catches them too, so that they are written as escapes.
        const char32_t cp = next_code_point(text, i);
        // U+0085, U+2028, U+2029 and U+FEFF are line breaks or invisible to a YAML reader.
        if (cp < 0x20 || !yaml_printable(cp) || cp == 0x85 || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF)
            return true;
    }
    return false;
}

bool needs_quotes(const std::string& text) {
    if (text.empty()) return true;
    // A text that would read back as null, a boolean or a number needs quotes: "12" or "yes" would
    // otherwise change its kind.
    if (!resolve_plain(text).is_string()) return true;
    // resolve_plain keeps these as texts, but YAML 1.1 gives them a meaning of its own: y and n as
    // booleans, "=" as the default value, "<<" as the merge key.
    if (one_of(text, {"y", "Y", "n", "N", "=", "<<"}) || timestamp_like(text)) return true;
    static const std::string kIndicators = ",[]{}#&*!|>'\"%@`";
    if (kIndicators.find(text.front()) != std::string::npos) return true;
    // "-", "?" and ":" start a plain text only when a non-blank follows them.
    if ((text.front() == '-' || text.front() == '?' || text.front() == ':') &&
        (text.size() == 1 || text[1] == ' ' || text[1] == '\t'))
        return true;
    if (text.starts_with("---")) return true;
    // Blanks at either end are dropped from a plain scalar, and a colon at the end turns it into a
    // map key.
    if (text.front() == ' ' || text.back() == ' ' || text.back() == ':') return true;
    if (text.starts_with("...")) return true;
    // Inside a plain text ": " starts a map value and " #" a comment; "a:b" and "a#b" can stay
    // plain.
    if (text.find(": ") != std::string::npos || text.find(" #") != std::string::npos) return true;
    return false;
}

std::string double_quoted(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        // Remembers where the character began, so that one needing no escape is copied with its
        // original UTF-8 bytes.
        const size_t start = i;
        const char32_t cp = next_code_point(text, i);
        char buf[16];
        switch (cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (cp == 0x85 || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF) {
                std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
                out += buf;
            } else if (cp < 0x20 || !yaml_printable(cp)) {
                // Four digits are enough: yaml_printable accepts 0x10000 to 0x10FFFF whole, so
                // what is escaped here lies below. U+0007 becomes \x07.
                std::snprintf(buf, sizeof buf, cp <= 0xFF ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(cp));
                out += buf;
            } else {
                out.append(text, start, i - start);
            }
        }
    }
    return out + "\"";
}

std::string single_quoted(const std::string& text) {
    std::string out = "'";
    // Doubling the quote is the one escape this form has: it's becomes 'it''s'. A backslash stands
    // for itself.
    for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::string float_scalar(double value) {
    // JSON has no spelling for NaN or the infinities, so they are written before dump is asked.
    if (std::isnan(value)) return ".nan";
    if (std::isinf(value)) return value > 0 ? ".inf" : "-.inf";
    std::string text = Json(value).dump();
    // A YAML 1.1 float needs a dot: 1e+16 must be written 1.0e+16.
    if (text.find('.') == std::string::npos) {
        // The ".0" goes before the exponent, or at the end when there is none. Without a dot
        // float_like would refuse the number and it would read back as text.
        const size_t e = text.find('e');
        text.insert(e == std::string::npos ? text.size() : e, ".0");
    }
    return text;
}

}  // namespace

std::string text_scalar(const std::string& text) {
    // Asked first because single quotes cannot hold an escape, so a text with a control character
    // must not reach single_quoted.
    if (needs_double_quotes(text)) return double_quoted(text);
    if (needs_quotes(text)) return single_quoted(text);
    return text;
}

std::string scalar(const Json& value) {
    if (value.is_null()) return "null";
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    // Floats go before the general number test, which accepts them too and would write them
    // without the dot that YAML needs.
    if (value.is_number_float()) return float_scalar(value.get<double>());
    if (value.is_number()) return value.dump();
    return text_scalar(value.get<std::string>());
}
