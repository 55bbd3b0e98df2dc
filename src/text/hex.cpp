#include "text/hex.h"

void append_hex(std::string& out, unsigned value, int digits, HexCase letters) {
    const char* const table = letters == HexCase::lower ? "0123456789abcdef" : "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += table[(value >> shift) & 0xF];
}

void append_u_escape(std::string& out, unsigned code) {
    if (code >= 0x10000) {
        // For U+1F600 the difference is 0xF600: its upper bits, 0x3D, give d83d and its low ten,
        // 0x200, give de00. Both halves lie below 0x10000, so the recursion goes one level deep.
        append_u_escape(out, 0xD800 + ((code - 0x10000) >> 10));
        append_u_escape(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
        return;
    }
    out += "\\u";
    append_hex(out, code, 4);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool read_hex4(std::string_view text, size_t pos, unsigned& value) {
    // Testing `pos` first keeps the subtraction from wrapping. Past this point `value` is
    // overwritten even if a digit proves bad.
    if (pos > text.size() || text.size() - pos < 4) return false;
    value = 0;
    for (size_t k = 0; k < 4; ++k) {
        const int digit = hex_value(text[pos + k]);
        if (digit < 0) return false;
        value = (value << 4) | static_cast<unsigned>(digit);
    }
    return true;
}
