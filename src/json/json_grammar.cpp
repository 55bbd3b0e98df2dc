#include "json/json_grammar.h"
#include "json/json_scan.h"
#include "json/json_tokens.h"
#include "text/hex.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class Checker {
public:
    Checker(std::string_view text, ListShape* list) : at_(text.data()), end_(text.data() + text.size()), list_(list) {}

    // The most containers around one value, once text() has run.
    size_t deepest() const { return deepest_; }

    bool text() {
        if (end_ - at_ >= 3 && at_[0] == '\xEF' && at_[1] == '\xBB' && at_[2] == '\xBF') at_ += 3;
        skip_space();
        if (!value()) return false;
        skip_space();
        return at_ == end_;
    }

private:
    // Containers are followed with an explicit stack of their kinds ('[' or '{'), so that depth
    // costs heap, not stack.
    bool value() {
        std::vector<char> open;
        const char* item_start = nullptr;
        for (;;) {
            skip_space();
            if (at_ == end_) return false;
            const bool item = list_ != nullptr && open.size() == 1 && open[0] == '[';
            if (item) {
                item_start = at_;
                list_->first_name.push_back(list_->names.size());
            }
            const char c = *at_;
            if (c == '[' || c == '{') {
                ++at_;
                skip_space();
                if (at_ != end_ && *at_ == (c == '[' ? ']' : '}')) {
                    ++at_;
                } else {
                    open.push_back(c);
                    deepest_ = std::max(deepest_, open.size());
                    if (c == '{' && !member_name(item)) return false;
                    continue;
                }
            } else if (!scalar()) {
                return false;
            }
            // After a value: close containers or go on to the next item.
            for (;;) {
                if (open.empty()) {
                    if (list_ != nullptr) list_->first_name.push_back(list_->names.size());
                    return true;
                }
                // Reached once after each item of a top-level list, right after its text.
                if (item_start != nullptr && open.size() == 1) {
                    list_->items.emplace_back(item_start, static_cast<size_t>(at_ - item_start));
                    item_start = nullptr;
                }
                skip_space();
                if (at_ == end_) return false;
                const char kind = open.back();
                if (*at_ == ',') {
                    ++at_;
                    if (kind == '{' && !member_name(list_ != nullptr && open.size() == 2 && open[0] == '[')) return false;
                    break;
                }
                if (*at_ != (kind == '[' ? ']' : '}')) return false;
                ++at_;
                open.pop_back();
            }
        }
    }

    // A member's name and the colon after it; `of_item`: a member of an item of the list.
    bool member_name(bool of_item) {
        skip_space();
        if (at_ == end_ || *at_ != '"') return false;
        if (of_item) list_->names.push_back(at_);
        if (!string()) return false;
        skip_space();
        if (at_ == end_ || *at_ != ':') return false;
        ++at_;
        return true;
    }

    bool scalar() {
        switch (*at_) {
        case '"': return string();
        case 't': return word("true");
        case 'f': return word("false");
        case 'n': return word("null");
        default: return number();
        }
    }

    bool word(std::string_view expected) {
        if (static_cast<size_t>(end_ - at_) < expected.size() || std::string_view(at_, expected.size()) != expected)
            return false;
        at_ += expected.size();
        return true;
    }

    bool number() {
        bool integer = false;
        const size_t length = json_tokens::number_length(std::string_view(at_, end_ - at_), integer);
        at_ += length;
        return length > 0;
    }

    // At the opening quote.
    bool string() {
        ++at_;
        for (;;) {
            at_ = json_scan::string_stop(at_, end_);
            if (at_ == end_) return false;
            const char c = *at_++;
            if (c == '"') return true;
            if (c != '\\' || !escape()) return false;
        }
    }

    // After a backslash.
    bool escape() {
        if (at_ == end_) return false;
        switch (*at_++) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': return true;
        case 'u': break;
        default: return false;
        }
        return hex4();
    }

    bool hex4() {
        unsigned value = 0;
        if (!read_hex4(std::string_view(at_, end_ - at_), 0, value)) return false;
        at_ += 4;
        return true;
    }

    void skip_space() { at_ = json_scan::skip_space(at_, end_); }

    const char* at_;
    const char* end_;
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

namespace json_scan {

const char* skip_value(const char* at, const char* end) {
    bool escaped = false;
    switch (*at) {
        case '"': return string_end(at + 1, end, escaped) + 1;
        case '[':
        case '{': break;
        default:  // a number or a word runs to the next separator, closer or space
            while (at != end && !kScalarEnd[static_cast<unsigned char>(*at)]) ++at;
            return at;
    }
    size_t depth = 0;
    for (;; ++at) {
        const char c = *at;
        if (c == '"') at = string_end(at + 1, end, escaped);
        else if (c == '[' || c == '{') ++depth;
        else if ((c == ']' || c == '}') && --depth == 0) return at + 1;
    }
}

}  // namespace json_scan
