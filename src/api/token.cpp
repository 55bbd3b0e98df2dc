#include "api/token.h"

#include <stdexcept>

#include "text/base64.h"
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
        // The token goes into the query as it is, so it may hold "&" itself: all of it is hidden.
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

}  // namespace

std::string decode_auth(std::string_view auth) {
    std::string token = base64_decode(auth);
    if (!is_valid_utf8(token)) throw std::runtime_error("the stored token is not UTF-8 text");
    return token;
}

std::string token_query(std::string_view token) { return std::string("?") + std::string(kKey) + std::string(token); }

void place_token(Json& body, std::string_view token) { body["access_token"] = std::string(token); }

std::string hide_token(std::string text, std::string_view token, Holding holding) {
    if (holding == Holding::address) text = hide_values(text, token);
    if (token.size() < kShortestHiddenEverywhere) return text;
    replace_every(text, token);
    replace_every(text, base64_encode(token));
    return text;
}
