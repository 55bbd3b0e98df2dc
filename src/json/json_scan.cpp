#include "json/json_scan.h"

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
