/*
 * Encodes and decodes percent escapes, and draws the key names out of a query string. query_keys
 * splits before it decodes, so an escaped separator stays part of its key.
 */
#include "text/percent.h"

#include <algorithm>

std::string percent_encoded(std::string_view text, HexCase letters) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            append_hex(out, byte, 2, letters);
        }
    }
    return out;
}

std::string percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A "%" without two hex digits after it is kept as it stands: "%4" and "%zz" come out
        // unchanged, while "%41" becomes "A".
        const int high = text[i] == '%' && i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
        const int low = high >= 0 ? hex_value(text[i + 2]) : -1;
        if (low < 0) {
            out += text[i];
            continue;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::vector<std::string> query_keys(std::string_view query) {
    std::vector<std::string> keys;
    while (true) {
        const size_t end = query.find_first_of("&;");
        const std::string_view pair = query.substr(0, end);
        std::string key(pair.substr(0, pair.find('=')));
        // Done before decoding, so that a plus sign written as %2B survives.
        for (char& c : key)
            if (c == '+') c = ' ';
        keys.push_back(percent_decoded(key));
        // Tested after the push, so an empty query yields one empty key.
        if (end == std::string_view::npos) return keys;
        query.remove_prefix(end + 1);
    }
}

// "a.b[c]" becomes "a_b". Without a bracket find gives npos, and min keeps the whole length.
std::string key_as_read(std::string key) {
    key.resize(std::min(key.size(), key.find('[')));
    std::replace_if(key.begin(), key.end(), [](char c) { return c == '.' || c == ' '; }, '_');
    return key;
}
