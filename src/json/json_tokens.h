#pragma once

#include <string>
#include <string_view>

// The string and number tokens of an answer that the grammar check has passed, read the way JSON
// defines them.
namespace json_tokens {

// Reads the escape at `raw[pos]` (its backslash) into `cp` and moves `pos` past it: a \u escape of
// a surrogate pair's first half followed by one of its second is one code point; half a pair alone
// is given as it is. False when it is not an escape that JSON allows.
bool read_escape(std::string_view raw, size_t& pos, char32_t& cp);

// Resolves the escapes of a string's raw characters (without its quotes) into `out`; false when an
// escape is not one that JSON allows. Half a surrogate pair without its other half reads as U+FFFD,
// or with `keep_halves` as the three bytes UTF-8 would give the code point, so that texts that
// differ only there stay apart.
bool unescape(std::string_view raw, std::string* out, bool keep_halves = false);

// JSON's number grammar: the length of the number that starts `text`, 0 when none does; `integer`
// tells whether it has neither fraction nor exponent.
size_t number_length(std::string_view text, bool& integer);
// Whether the whole token is one number.
bool is_number(std::string_view token, bool& integer);

// The number as an integer of 64 bits, signed or not, when it is one; else as a double.
struct Number {
    enum { signed_integer, unsigned_integer, real } kind;
    long long s = 0;
    unsigned long long u = 0;
    double d = 0;
};

// Integers that fit 64 bits stay integers ("-0" is 0); everything else is read as a double, which
// is infinite for a number beyond the range of a double.
Number number_of(std::string_view token, bool integer);

}  // namespace json_tokens

// A number as the JSON writer writes it: an integer, of any length, in decimal as received ("-0" is
// 0); other numbers ("1E5", "2.50") in the shortest form that reads back as the same double, or as
// received when they lie beyond the range of a double.
void append_number(std::string& out, std::string_view token);
// A key's escaped characters resolved so that two keys are the same exactly when their JSON texts
// mean the same: half a surrogate pair is kept apart from U+FFFD and from the other halves.
std::string key_text(std::string_view raw);
