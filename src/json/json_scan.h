#pragma once

// The inner loops over JSON text that the grammar check and the reader of checked answers share:
// they decide how fast an answer is read, so the runs of plain characters inside strings, which
// make up most of an answer, are passed over 16 bytes at a time where the processor allows.

#include <array>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace json_scan {

// Bytes that end a run of plain characters inside a string: the quote, the backslash and the
// controls, which JSON allows only escaped.
inline constexpr std::array<bool, 256> kStringStop = [] {
    std::array<bool, 256> stop{};
    for (int c = 0; c < 0x20; ++c) stop[c] = true;
    stop['"'] = stop['\\'] = true;
    return stop;
}();

#if defined(__SSE2__)
// The bytes among the 16 at `at` that end a run of plain string characters: bit i for at[i].
inline unsigned string_stops16(const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // A quote (0x22) or a control (below 0x20) with bit 1 flipped is at most 0x20, and no other
    // byte is; a byte at most 0x20 (unsigned) is its own minimum with 0x20.
    const __m128i flipped = _mm_xor_si128(bytes, _mm_set1_epi8(0x02));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(flipped, _mm_set1_epi8(0x20)), flipped);
    const __m128i stops = _mm_or_si128(low, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
    return static_cast<unsigned>(_mm_movemask_epi8(stops));
}

// The bytes among the 16 at `at` that the JSON writer does not copy as they are: the quote, the
// backslash, DEL and every byte outside ASCII (bit i for at[i]).
inline unsigned writer_stops16(const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
    const __m128i del = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F));
    const __m128i stops = _mm_or_si128(_mm_or_si128(quote, backslash), del);
    // The high bit of each byte is set for the bytes outside ASCII.
    return static_cast<unsigned>(_mm_movemask_epi8(stops) | _mm_movemask_epi8(bytes));
}
#endif

// The first byte of [at, end) that ends a run of plain string characters, or `end`.
inline const char* string_stop(const char* at, const char* end) {
#if defined(__SSE2__)
    while (end - at >= 16) {
        const unsigned stops = string_stops16(at);
        if (stops != 0) return at + __builtin_ctz(stops);
        at += 16;
    }
#endif
    while (at != end && !kStringStop[static_cast<unsigned char>(*at)]) ++at;
    return at;
}

// The plain string bytes from `at` on: up to the first stop byte among the next 32, or 32 when
// there is none. The 32 bytes lie in the text.
inline size_t plain_run32(const char* at) {
#if defined(__SSE2__)
    const size_t length = __builtin_ctz(string_stops16(at) | 0x10000);
    return length < 16 ? length : 16 + __builtin_ctz(string_stops16(at + 16) | 0x10000);
#else
    size_t length = 0;
    while (length < 32 && !kStringStop[static_cast<unsigned char>(at[length])]) ++length;
    return length;
#endif
}

// The first byte of [at, end) that is no decimal digit, or `end`.
inline const char* digits_end(const char* at, const char* end) {
#if defined(__SSE2__)
    if (end - at >= 16) {
        // A digit less '0' is at most 9 (unsigned), and is then its own minimum with 9.
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i value = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(value, _mm_set1_epi8(9)), value);
        const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(digit));
        if ((others & 0xFFFF) != 0) return at + __builtin_ctz(others);
        at += 16;
    }
#endif
    while (at != end && *at >= '0' && *at <= '9') ++at;
    return at;
}

inline bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Answers are mostly written without white space between tokens: one comparison decides that.
inline const char* skip_space(const char* at, const char* end) {
    while (at != end && static_cast<unsigned char>(*at) <= ' ' && is_space(*at)) ++at;
    return at;
}

// Bytes that end a number or a word (true, false, null): separators, closers and white space.
inline constexpr std::array<bool, 256> kScalarEnd = [] {
    std::array<bool, 256> end{};
    for (const char c : {',', ']', '}', ' ', '\n', '\r', '\t'}) end[static_cast<unsigned char>(c)] = true;
    return end;
}();

// In text that passed the grammar check: from just past a string's opening quote, its closing
// quote; `escaped` tells whether a backslash came on the way.
inline const char* string_end(const char* at, const char* end, bool& escaped) {
    escaped = false;
    for (;;) {
        at = string_stop(at, end);
        if (*at == '"') return at;
        escaped = true;
        at += 2;  // a backslash and the character after it; the rest of \uXXXX is plain
    }
}

// In text that passed the grammar check: just past the value that starts at `at` (json_scan.cpp).
const char* skip_value(const char* at, const char* end);

}  // namespace json_scan
