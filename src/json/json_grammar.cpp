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

// Just past a string's opening quote.
inline const char* string_rest(const char* at, const char* end) {
    for (;;) {
        at = json_scan::string_stop(at, end);
        if (at == end) return nullptr;
        const char c = *at++;
        if (c == '"') return at;
        if (c != '\\' || (at = escape(at, end)) == nullptr) return nullptr;
    }
}

inline const char* word(const char* at, const char* end, const char* expected, size_t length) {
    return static_cast<size_t>(end - at) >= length && std::memcmp(at, expected, length) == 0 ? at + length : nullptr;
}

inline const char* number(const char* at, const char* end) {
    // Most numbers of an answer are plain integers: their digits are passed here; anything else is
    // left to the whole grammar.
    const char* digit = at;
    if (digit != end && *digit >= '1' && *digit <= '9') {
        do ++digit;
        while (digit != end && *digit >= '0' && *digit <= '9');
        if (digit == end || (*digit != '.' && *digit != 'e' && *digit != 'E')) return digit;
    }
    bool integer = false;
    const size_t length = json_tokens::number_length(std::string_view(at, static_cast<size_t>(end - at)), integer);
    return length > 0 ? at + length : nullptr;
}

inline const char* scalar(const char* at, const char* end) {
    switch (*at) {
        case '"': return string_rest(at + 1, end);
        case 't': return word(at, end, "true", 4);
        case 'f': return word(at, end, "false", 5);
        case 'n': return word(at, end, "null", 4);
        default: return number(at, end);
    }
}

// A member's name (at its opening quote, white space before it passed) and the colon after it.
inline const char* member_name(const char* at, const char* end) {
    if (at == end || *at != '"' || (at = string_rest(at + 1, end)) == nullptr) return nullptr;
    at = json_scan::skip_space(at, end);
    return at != end && *at == ':' ? at + 1 : nullptr;
}

class Checker {
public:
    Checker(std::string_view text, ListShape* list) : text_(text), list_(list) {}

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
    const char* value(const char* at, const char* const end, const bool shape) {
        std::vector<char> open;
        size_t depth = 0;  // the containers open: open[0] up to open[depth - 1]
        const char* item_start = nullptr;
        // A name's position, when it is a member of an item of the list.
        const auto note_name = [&](const char* name) {
            if (shape && depth == 2) list_->names.push_back(name);
        };
        for (;;) {
            at = json_scan::skip_space(at, end);
            if (at == end) return nullptr;
            if (shape && depth == 1) {
                item_start = at;
                list_->first_name.push_back(list_->names.size());
            }
            const char c = *at;
            if (c == '[' || c == '{') {
                at = json_scan::skip_space(at + 1, end);
                if (at == end) return nullptr;
                if (*at == c + 2) {
                    ++at;
                } else {
                    if (depth == open.size()) open.push_back(c);
                    else open[depth] = c;
                    ++depth;
                    deepest_ = std::max(deepest_, depth);
                    if (c == '{') {
                        note_name(at);
                        if ((at = member_name(at, end)) == nullptr) return nullptr;
                    }
                    continue;
                }
            } else if ((at = scalar(at, end)) == nullptr) {
                return nullptr;
            }
            // After a value: close containers or go on to the next item.
            for (;;) {
                if (depth == 0) {
                    if (list_ != nullptr) list_->first_name.push_back(list_->names.size());
                    return at;
                }
                // Reached once after each item of a top-level list, right after its text.
                if (item_start != nullptr && depth == 1) {
                    list_->items.emplace_back(item_start, static_cast<size_t>(at - item_start));
                    item_start = nullptr;
                }
                at = json_scan::skip_space(at, end);
                if (at == end) return nullptr;
                const char kind = open[depth - 1];
                if (*at == ',') {
                    if (kind == '{') {
                        at = json_scan::skip_space(at + 1, end);
                        note_name(at);
                        if ((at = member_name(at, end)) == nullptr) return nullptr;
                    } else {
                        ++at;
                    }
                    break;
                }
                if (*at != kind + 2) return nullptr;
                ++at;
                --depth;
            }
        }
    }

    std::string_view text_;
    ListShape* list_;
    size_t deepest_ = 0;
};

}  // namespace

bool is_json_text(std::string_view text, ListShape* list, size_t* deepest) {
    if (list) *list = ListShape();
    Checker checker(text, list);
    const bool json = checker.text();
    if (deepest) *deepest = checker.deepest();
    return json;
}
