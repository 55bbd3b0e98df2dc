#include "api/token.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "json/json_text.h"
#include "text/base64.h"
#include "text/percent.h"
#include "text/utf8.h"

namespace {

constexpr std::string_view kKey = "access_token=";
constexpr std::string_view kHidden = "***";
// Shorter tokens would match ordinary words of a message; their query values are hidden all the same.
constexpr size_t kShortestHiddenEverywhere = 8;

// Every "access_token=" value replaced by "***".
std::string hide_values(const std::string& text, std::string_view token) {
    std::string out;
    size_t pos = 0;
    while (true) {
        const size_t found = text.find(kKey, pos);
        if (found == std::string::npos) break;
        out.append(text, pos, found + kKey.size() - pos);
        out += kHidden;
        // A token quoted as it is may hold "&" itself: all of it is hidden.
        size_t value_end = found + kKey.size();
        if (!token.empty() && text.compare(value_end, token.size(), token) == 0) value_end += token.size();
        const size_t amp = text.find('&', value_end);
        pos = amp == std::string::npos ? text.size() : amp;
    }
    out.append(text, pos);
    return out;
}

void replace_every(std::string& text, std::string_view what) {
    if (what.empty()) return;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + kHidden.size()))
        text.replace(at, what.size(), kHidden);
}

// A text inside a JSON string with JSON's own escapes only (the quote, the backslash, controls).
std::string json_escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\') {
            out += c;
            continue;
        }
        const std::string one = json_text(Json(std::string(1, c)));
        out.append(one, 1, one.size() - 2);
    }
    return out;
}

}  // namespace

std::string token_query(std::string_view token) { return std::string("?") + std::string(kKey) + percent_encoded(token); }

void place_token(Json& body, std::string_view token) { body["access_token"] = std::string(token); }

std::string hide_token(std::string text, std::string_view token, Holding holding) {
    if (holding == Holding::address) text = hide_values(text, token);
    if (token.size() < kShortestHiddenEverywhere) return text;
    for (const std::string& form : token_forms(token)) replace_every(text, form);
    return text;
}

// Longest first, so that a form holding another is hidden whole. Inside a JSON string, characters
// beyond ASCII as they are or escaped, and "/" as it is or escaped.
std::vector<std::string> token_forms(std::string_view token) {
    std::vector<std::string> forms = {std::string(token), base64_encode(token), percent_encoded(token, HexCase::upper),
                                      percent_encoded(token, HexCase::lower)};
    if (is_valid_utf8(token)) {
        const std::string json = json_text(Json(std::string(token)));
        const std::string ascii = json.substr(1, json.size() - 2);
        std::string slash_escaped;
        for (const char c : ascii) slash_escaped += c == '/' ? std::string("\\/") : std::string(1, c);
        forms.insert(forms.end(), {json_escaped(token), ascii, slash_escaped});
    }
    std::sort(forms.begin(), forms.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return forms;
}
