#include "text/utf8.h"

#include <simdjson.h>

#include "text/simdjson_library.h"

char32_t next_code_point(std::string_view text, size_t& pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    if (pos + len > text.size()) len = 1;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[pos + k]) & 0x3F);
    pos += len;
    return cp;
}

bool is_valid_utf8(std::string_view text) {
    load_simdjson();
    return simdjson::validate_utf8(text.data(), text.size());
}
