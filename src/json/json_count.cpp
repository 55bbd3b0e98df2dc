#include "json/json_count.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "json/json_scan.h"
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The bytes that matter to the count in one block of 64: quotes, backslashes, the openers '[' and
// '{', the closers ']' and '}', and commas, one bit per byte.
struct Marks {
    std::uint64_t quote = 0, backslash = 0, open = 0, close = 0, comma = 0;
};

#if defined(__SSE2__)
Marks marks_of(const char* block) {
    Marks marks;
    // '[' and '{' differ only in the bit 0x20, as do ']' and '}'.
    const __m128i case_bit = _mm_set1_epi8(0x20);
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const __m128i folded = _mm_or_si128(bytes, case_bit);
        const auto bits = [&](__m128i equal) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(equal))) << (16 * part);
        };
        marks.quote |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')));
        marks.backslash |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')));
        marks.open |= bits(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')));
        marks.close |= bits(_mm_cmpeq_epi8(folded, _mm_set1_epi8('}')));
        marks.comma |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')));
    }
    return marks;
}
#endif

#if defined(__x86_64__)
// Two loads of 32 bytes a block where the processor has AVX2 (chosen when the program runs).
__attribute__((target("avx2"))) Marks marks_avx2(const char* block) {
    Marks marks;
    const __m256i case_bit = _mm256_set1_epi8(0x20);
    for (int part = 0; part < 2; ++part) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * part));
        const __m256i folded = _mm256_or_si256(bytes, case_bit);
        const auto bits = [&](__m256i equal) __attribute__((target("avx2"))) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(equal))) << (32 * part);
        };
        marks.quote |= bits(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('"')));
        marks.backslash |= bits(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\\')));
        marks.open |= bits(_mm256_cmpeq_epi8(folded, _mm256_set1_epi8('{')));
        marks.close |= bits(_mm256_cmpeq_epi8(folded, _mm256_set1_epi8('}')));
        marks.comma |= bits(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(',')));
    }
    return marks;
}
#endif

#if !defined(__SSE2__)
Marks marks_of(const char* block) {
    Marks marks;
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        const char c = block[i];
        if (c == '"') marks.quote |= bit;
        else if (c == '\\') marks.backslash |= bit;
        else if (c == '[' || c == '{') marks.open |= bit;
        else if (c == ']' || c == '}') marks.close |= bit;
        else if (c == ',') marks.comma |= bit;
    }
    return marks;
}
#endif

// Each bit set when an odd number of bits at or below it are set in `bits`.
std::uint64_t prefix_xor(std::uint64_t bits) {
    for (int shift = 1; shift < 64; shift *= 2) bits ^= bits << shift;
    return bits;
}

class Counter {
public:
    // Takes one block; false once the list has closed.
    bool take(const Marks& marks) {
        const std::uint64_t escaped = escaped_by(marks.backslash);
        const std::uint64_t quotes = marks.quote & ~escaped;
        // Bits inside strings: from an opening quote up to, not including, its closing quote.
        const std::uint64_t strings = prefix_xor(quotes) ^ (in_string_ ? ~std::uint64_t{0} : 0);
        in_string_ = (strings >> 63) != 0;
        const std::uint64_t open = marks.open & ~strings, close = marks.close & ~strings;
        const std::uint64_t comma = marks.comma & ~strings;
        // Commas count at the list's own depth only: between two brackets the depth holds.
        std::uint64_t before = 0;  // the bits before the bracket at hand
        for (std::uint64_t left = open | close; left != 0; left &= left - 1) {
            const std::uint64_t bit = left & -left;
            if (depth_ == 0) items_ += static_cast<size_t>(std::popcount(comma & (bit - 1) & ~before));
            before = bit | (bit - 1);
            if (bit & open) ++depth_;
            else if (depth_-- == 0) return false;
        }
        if (depth_ == 0) items_ += static_cast<size_t>(std::popcount(comma & ~before));
        return true;
    }
    size_t items() const { return items_; }

private:
    // The bytes escaped by a backslash: each backslash not itself escaped escapes the byte after
    // it, which may be in the next block.
    std::uint64_t escaped_by(std::uint64_t backslashes) {
        std::uint64_t escaped = carried_escape_ ? 1 : 0;
        carried_escape_ = false;
        for (; backslashes != 0; backslashes &= backslashes - 1) {
            const std::uint64_t bit = backslashes & -backslashes;
            if (escaped & bit) continue;
            if (bit == std::uint64_t{1} << 63) carried_escape_ = true;
            else escaped |= bit << 1;
        }
        return escaped;
    }

    size_t items_ = 1;  // the list is not empty: commas at its own depth part its items
    size_t depth_ = 0;  // the lists and maps open inside the list
    bool in_string_ = false;
    bool carried_escape_ = false;
};

// Counts whole blocks from `at` while the list is open; false once it has closed.
bool count_blocks(Counter& counter, const char*& at, const char* end) {
    for (; end - at >= 64; at += 64)
        if (!counter.take(marks_of(at))) return false;
    return true;
}

#if defined(__x86_64__)
__attribute__((target("avx2,popcnt"))) bool count_blocks_avx2(Counter& counter, const char*& at, const char* end) {
    for (; end - at >= 64; at += 64)
        if (!counter.take(marks_avx2(at))) return false;
    return true;
}

bool has_avx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    }();
    return has;
}
#endif

size_t count_with(std::string_view text, bool wide) {
    const char* at = text.data();
    const char* const end = at + text.size();
    if (end - at >= 3 && std::memcmp(at, "\xEF\xBB\xBF", 3) == 0) at += 3;
    at = json_scan::skip_space(at, end);
    if (at == end || *at != '[') return 0;
    at = json_scan::skip_space(at + 1, end);
    if (at == end || *at == ']') return 0;
    Counter counter;
#if defined(__x86_64__)
    const bool open = wide && has_avx2() ? count_blocks_avx2(counter, at, end) : count_blocks(counter, at, end);
#else
    (void)wide;
    const bool open = count_blocks(counter, at, end);
#endif
    if (open && at != end) {
        char last[64];
        std::memset(last, ' ', sizeof last);
        std::memcpy(last, at, static_cast<size_t>(end - at));
        counter.take(marks_of(last));
    }
    return counter.items();
}

}  // namespace

size_t count_list_items(std::string_view text) { return count_with(text, true); }

size_t count_list_items_narrow(std::string_view text) { return count_with(text, false); }
