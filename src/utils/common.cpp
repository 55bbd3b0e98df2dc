/*
 * Gathers the helpers for output, base64, UTF-8 and keeping the token out of messages. decode_auth
 * decodes the stored token, checks it and notes it in one static string, which noted_secret
 * exposes and hide_secrets searches for. Until decode_auth has succeeded that string is empty and
 * hide_secrets changes nothing. The string has no lock, so noting a token must not overlap with
 * reading it.
 */
#include "utils/common.h"

#include "utils/progress.h"

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <unistd.h>

#include <simdjson.h>

void write_to_stream(std::string_view data, Stream stream) {
    // A reader that went away must not kill us with SIGPIPE; EPIPE is then swallowed below.
    static const bool sigpipe_ignored = [] { std::signal(SIGPIPE, SIG_IGN); return true; }();
    (void)sigpipe_ignored;
    progress::erase();
    const int fd = stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO;
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EPIPE) return;
            throw std::runtime_error(std::string("cannot write to ") +
                                     (stream == Stream::out ? "standard output" : "standard error"));
        }
        // A short write drops only the bytes taken, and the loop sends the remainder.
        data.remove_prefix(static_cast<size_t>(n));
    }
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives the 6-bit value of a base64 character, the inverse of kAlphabet; -1 tells base64_decode to
// skip the character.
int alphabet_index(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    // Each started group of three bytes takes four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Testing i + 2 rather than subtracting from the size keeps the unsigned arithmetic from
    // wrapping on inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest == 1) {
        // A lone byte is placed at the top of the 24-bit group, so the missing bits are zero: "M"
        // (77) gives 19 and 16, hence "TQ==".
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string base64_decode(std::string_view text) {
    // Characters outside the alphabet (blanks, line breaks) are skipped; "=" marks the end.
    std::string digits;
    size_t padding = 0;
    for (const char ch : text) {
        if (ch == '=') {
            ++padding;
            continue;
        }
        if (alphabet_index(static_cast<unsigned char>(ch)) < 0) continue;
        // A digit after "=" means that data follows the end, as in two encoded texts joined
        // together.
        if (padding > 0) throw std::runtime_error("the stored token is not valid base64");
        digits += ch;
    }
    // Digits and padding must fill whole groups of four; "TQ" without its "==" is refused, while
    // empty text decodes to an empty string.
    if ((digits.size() + padding) % 4 != 0 || padding > 2)
        throw std::runtime_error("the stored token is not valid base64");
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (const char ch : digits) {
        // Old bits shift out of the top of `acc` harmlessly, since at most the lowest 12 are still
        // needed. For "TQ==" it holds 19 * 64 + 16 = 1232 after two digits; 1232 >> 4 gives 77,
        // "M", and the 4 spare bits are dropped.
        acc = (acc << 6) | static_cast<unsigned>(alphabet_index(static_cast<unsigned char>(ch)));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

// `pos` must lie inside the text. The lead byte alone sets the length, and continuation bytes are
// not checked: C3 A9 gives (3 << 6) | 0x29 = U+00E9.
char32_t next_code_point(std::string_view text, size_t& pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    // A sequence cut off by the end of the text is read as a single byte, so `pos` never passes
    // the end.
    if (pos + len > text.size()) len = 1;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[pos + k]) & 0x3F);
    pos += len;
    return cp;
}

bool is_valid_utf8(std::string_view text) { return simdjson::validate_utf8(text.data(), text.size()); }

namespace {
// A static inside a function is built on first use, so it is ready whatever the order of
// initialisation.
std::string& secret() {
    static std::string token;
    return token;
}

void replace_every(std::string& text, const std::string& what) {
    if (what.empty()) return;
    // The search resumes after the three stars, so inserted text is never matched again and the
    // loop ends even if `what` is itself made of stars.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 3)) text.replace(at, what.size(), "***");
}
}  // namespace

std::string decode_auth(std::string_view auth) {
    std::string token = base64_decode(auth);
    if (!is_valid_utf8(token)) throw std::runtime_error("the stored token is not UTF-8 text");
    // Noted only after both checks, so a malformed token throws and leaves the earlier one in
    // place.
    secret() = token;
    return token;
}

std::string described(std::string text) {
    constexpr size_t kLongest = 80;
    if (text.size() <= kLongest) return text;
    // Leaves room for the dots. If a two-byte character occupies bytes 76 and 77, the cut moves
    // back from 77 to 76 and the result is 79 bytes long.
    size_t cut = kLongest - 3;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text + "...";
}

const std::string& noted_secret() { return secret(); }

std::string hide_secrets(std::string text) {
    // A very short token would match ordinary words of the text; addresses hide it all the same.
    if (secret().size() < 8) return text;
    replace_every(text, secret());
    // The base64 form is encoded afresh from the token, so it is matched as one unbroken line with
    // padding.
    replace_every(text, base64_encode(secret()));
    return text;
}
