#pragma once

#include <string>
#include <string_view>

// Hexadecimal digits, written and read.

enum class HexCase { lower, upper };

// `value`'s lowest `digits` hexadecimal digits, most significant first.
void append_hex(std::string& out, unsigned value, int digits, HexCase letters = HexCase::lower);

// "\u" and the four lower-case digits of `code`; beyond U+FFFF two such escapes, of its surrogate
// pair. The escape that JSON text and the visible form of a text both use.
void append_u_escape(std::string& out, unsigned code);

// The value of one digit (either case), or -1 when `c` is none.
int hex_value(char c);

// The four digits at `pos` read into `value`; false when there are fewer or one is no digit.
bool read_hex4(std::string_view text, size_t pos, unsigned& value);
