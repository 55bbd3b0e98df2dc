#include "json/json_grammar.h"
#include "json/json_scan.h"
#include "json/json_tokens.h"
#include "text/hex.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each step takes the position and the end of the text and returns where the text goes on, or
// null when it breaks the grammar. Positions are kept in locals, not in members: a char written
// anywhere may alias a member, which would reload it after every store.

// Just past a backslash.
const char* escape(const char* at, const char* end) {
    if (at == end) return nullptr;
    switch (*at++) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': return at;
        case 'u': break;
        default: return nullptr;
    }
    unsigned value = 0;
    return read_hex4(std::string_view(at, static_cast<size_t>(end - at)), 0, value) ? at + 4 : nullptr;
}

// From a stop byte of a string, or from fewer than 16 bytes before the end: just past the string's
// closing quote. Kept out of line, so that the common plain string costs no call.
[[gnu::noinline]] const char* string_tail(const char* at, const char* end) {
    for (;;) {
        at = json_scan::string_stop(at, end);
        if (at == end) return nullptr;
        const char c = *at++;
        if (c == '"') return at;
        if (c != '\\' || (at = escape(at, end)) == nullptr) return nullptr;
    }
}

// Just past a string's opening quote: just past its closing quote.
inline const char* string_rest(const char* at, const char* end) {
#if defined(__SSE2__)
    while (end - at >= 16) {
        const unsigned stops = json_scan::string_stops16(at);
        if (stops != 0) {
            at += __builtin_ctz(stops);
            return *at == '"' ? at + 1 : string_tail(at, end);
        }
        at += 16;
    }
#endif
    return string_tail(at, end);
}

inline const char* word(const char* at, const char* end, const char* expected, size_t length) {
    return static_cast<size_t>(end - at) >= length && std::memcmp(at, expected, length) == 0 ? at + length : nullptr;
}

[[gnu::always_inline]] inline const char* number(const char* at, const char* end) {
    // Most numbers of an answer are plain integers: their digits are passed here; anything else is
    // left to the whole grammar.
    if (*at >= '1' && *at <= '9') {
        const char* digit = json_scan::digits_end(at + 1, end);
        if (digit == end || (*digit != '.' && *digit != 'e' && *digit != 'E')) return digit;
    }
    bool integer = false;
    const size_t length = json_tokens::number_length(std::string_view(at, static_cast<size_t>(end - at)), integer);
    return length > 0 ? at + length : nullptr;
}

// A number or a word, at its first byte.
[[gnu::always_inline]] inline const char* scalar(const char* at, const char* end) {
    switch (*at) {
        case 't': return word(at, end, "true", 4);
        case 'f': return word(at, end, "false", 5);
        case 'n': return word(at, end, "null", 4);
        default: return number(at, end);
    }
}

// Answers are mostly written without white space: one comparison passes over none.
inline const char* skip_space(const char* at, const char* end) {
    return at != end && static_cast<unsigned char>(*at) <= ' ' ? json_scan::skip_space(at, end) : at;
}

// A member's name and the colon after it, at the name's opening quote: just past the colon.
inline const char* member_name(const char* at, const char* end) {
    if (at == end || *at != '"' || (at = string_rest(at + 1, end)) == nullptr) return nullptr;
    if (at != end && *at == ':') return at + 1;
    at = json_scan::skip_space(at, end);
    return at != end && *at == ':' ? at + 1 : nullptr;
}

// Where the walk goes on after members passed in one loop.
enum class Next { name, value, value_ended, broken };

// The bytes a member may take and still be passed without a look at the end of the text: a name
// and a string as its value, each an opening quote and at most 32 bytes up to its closing quote,
// the colon between them and the byte after the value.
constexpr size_t kMemberReach = 2 * (1 + 32) + 2;

// The members of a map from the name due at `at`, as long as they are written without white space,
// each name's closing quote is among its first 32 bytes, and each starts before `near_end`, at least
// kMemberReach bytes before the end. `names` receives the position of each name when kNames.
// Returns where the walk goes on, at `at`: a name is due, a value is due (after a colon), a value
// has ended, or the text is broken.
template <bool kNames>
Next members(const char*& at, const char* near_end, const char* end, const char* text,
             std::vector<std::uint32_t>& names) {
    const char* next = at;
    while (next < near_end && *next == '"') {
        size_t length = json_scan::plain_run32(next + 1);
        if (length == 32 || next[1 + length] != '"') break;
        if (kNames) names.push_back(static_cast<std::uint32_t>(next - text));
        next += 2 + length;
        if (*next != ':') {
            next = json_scan::skip_space(next, end);
            if (next == end || *next != ':') return Next::broken;
            at = next + 1;
            return Next::value;
        }
        at = ++next;
        const char c = *next;
        if (c == '"' && (length = json_scan::plain_run32(next + 1)) < 32 && next[1 + length] == '"') {
            next += 2 + length;
        } else {
            if (c == '[' || c == '{' || static_cast<unsigned char>(c) <= ' ') return Next::value;
            // A long string goes on past the plain bytes seen.
            next = c == '"' ? string_rest(next + 1 + length, end) : scalar(next, end);
            if (next == nullptr) return Next::broken;
            if (next == end) {
                at = next;
                return Next::value_ended;
            }
        }
        at = next;
        if (*next != ',') return Next::value_ended;
        at = ++next;
    }
    return Next::name;
}

class Checker {
public:
    Checker(std::string_view text, ListReader* list, bool maps_only) : text_(text), list_(list), maps_only_(maps_only) {}

    // The most containers around one value, once text() has run.
    size_t deepest() const { return deepest_; }

    bool text() {
        const char* at = text_.data();
        const char* const end = at + text_.size();
        if (end - at >= 3 && at[0] == '\xEF' && at[1] == '\xBB' && at[2] == '\xBF') at += 3;
        at = json_scan::skip_space(at, end);
        if (at == end) return false;
        at = value(at, end, list_ != nullptr && *at == '[');
        return at != nullptr && json_scan::skip_space(at, end) == end;
    }

private:
    // The value at `at`; `shape`: the value is a list whose shape is asked for. Containers are
    // followed with an explicit stack of their kinds ('[' or '{'), so that depth costs heap, not
    // stack. The closer of a kind is the kind plus 2 (']' and '}').
    //
    // The walk has three places: a value is due, a value has just ended, a member's name is due.
    // At the last, the members of a map whose values are strings, numbers or words, which make up
    // most of an answer, are passed in a loop of their own.
    const char* value(const char* at, const char* const end, const bool shape) {
        std::vector<char> open;
        size_t depth = 0;  // the containers open: open[0] up to open[depth - 1]
        // The depths of the list's items and of their members' names, when the shape is asked for.
        size_t item_depth = shape ? 1 : SIZE_MAX;
        size_t name_depth = shape ? 2 : SIZE_MAX;
        const char* const near_end = text_.size() >= kMemberReach ? end - kMemberReach : text_.data();
        std::vector<std::uint32_t> no_names;  // names that are not asked for go nowhere
        const char* item_start = nullptr;
        char c = 0;
    value_due:
        at = skip_space(at, end);
        if (at == end) return nullptr;
        if (depth == item_depth) {
            if (maps_only_ && *at != '{') {
                // Nothing more is handed over when items that are not maps are not wanted: the
                // rest is only checked.
                list_->not_a_map = at;
                item_depth = name_depth = SIZE_MAX;
                goto item_begun;
            }
            item_start = at;
            names_.clear();
        }
    item_begun:
        c = *at;
        if (c == '"') {
            if ((at = string_rest(at + 1, end)) == nullptr) return nullptr;
        } else if (c == '[' || c == '{') {
            at = skip_space(at + 1, end);
            if (at == end) return nullptr;
            if (*at != c + 2) {
                if (depth == open.size()) open.push_back(c);
                else open[depth] = c;
                ++depth;
                deepest_ = std::max(deepest_, depth);
                if (c == '[') goto value_due;
                goto name_due;
            }
            ++at;
        } else if ((at = scalar(at, end)) == nullptr) {
            return nullptr;
        }
    value_ended:
        // Close containers, or go on to the next item or member.
        for (;;) {
            if (depth == 0) return at;
            // Reached once after each item of a top-level list, right after its text.
            if (depth == item_depth) list_->item(std::string_view(item_start, static_cast<size_t>(at - item_start)), names_);
            at = skip_space(at, end);
            if (at == end) return nullptr;
            c = *at++;
            if (c == ',') {
                if (open[depth - 1] == '{') goto name_due;
                goto value_due;
            }
            if (c != open[depth - 1] + 2) return nullptr;
            --depth;
        }
    name_due:
        switch (depth == name_depth ? members<true>(at, near_end, end, text_.data(), names_)
                                    : members<false>(at, near_end, end, text_.data(), no_names)) {
            case Next::name: break;
            case Next::value: goto value_due;
            case Next::value_ended: goto value_ended;
            case Next::broken: return nullptr;
        }
        at = skip_space(at, end);
        if (depth == name_depth) names_.push_back(static_cast<std::uint32_t>(at - text_.data()));
        if ((at = member_name(at, end)) == nullptr) return nullptr;
        goto value_due;
    }

    std::string_view text_;
    ListReader* list_;
    bool maps_only_;
    std::vector<std::uint32_t> names_;  // the names of the item being checked
    size_t deepest_ = 0;
};

}  // namespace

bool is_json_text(std::string_view text, ListReader* list, size_t* deepest, bool maps_only) {
    if (list) list->not_a_map = nullptr;
    Checker checker(text, list, maps_only && list != nullptr);
    const bool json = checker.text();
    if (deepest) *deepest = checker.deepest();
    return json;
}
