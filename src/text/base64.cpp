/*
 * Turns bytes into base64 text and back. The encoder indexes the alphabet table while the decoder
 * inverts it by arithmetic on character ranges, so a change to one needs the same change in the
 * other. The decoder checks the form of the whole text first and only then builds bytes.
 */
#include "text/base64.h"

#include <stdexcept>

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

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
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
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
        if (padding > 0) throw std::runtime_error("the stored token is not valid base64");
        digits += ch;
    }
    // A lone digit in the last group would need three "=" to fill it, so it is refused here as
    // well.
    if ((digits.size() + padding) % 4 != 0 || padding > 2)
        throw std::runtime_error("the stored token is not valid base64");
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (const char ch : digits) {
        // "TWE=" has the digits 19, 22 and 4. After two of them acc is 1238 with 12 bits, and 1238
        // >> 4 is 77, "M"; the third gives "a" and leaves two bits, which are dropped. Bits
        // already used stay in acc, and the mask hides them.
        acc = (acc << 6) | static_cast<unsigned>(alphabet_index(static_cast<unsigned char>(ch)));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}
