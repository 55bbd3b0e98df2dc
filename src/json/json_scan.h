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

// The first byte of [at, end) that ends a run of plain string characters, or `end`.
inline const char* string_stop(const char* at, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i last_control = _mm_set1_epi8(0x1F);
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // A byte at most 0x1F (unsigned) is its own minimum with 0x1F.
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, last_control), bytes);
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), control);
        const int mask = _mm_movemask_epi8(stops);
        if (mask != 0) return at + __builtin_ctz(static_cast<unsigned>(mask));
        at += 16;
    }
#endif
    while (at != end && !kStringStop[static_cast<unsigned char>(*at)]) ++at;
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
