#include "api/token.h"

#include <stdexcept>

#include "text/base64.h"
#include "text/utf8.h"

namespace {
std::string& secret() {
    static std::string token;
    return token;
}

void replace_every(std::string& text, const std::string& what) {
    if (what.empty()) return;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 3)) text.replace(at, what.size(), "***");
}
}  // namespace

std::string decode_auth(std::string_view auth) {
    std::string token = base64_decode(auth);
    if (!is_valid_utf8(token)) throw std::runtime_error("the stored token is not UTF-8 text");
    secret() = token;
    return token;
}

const std::string& noted_secret() { return secret(); }

std::string hide_secrets(std::string text) {
    // A very short token would match ordinary words of the text; addresses hide it all the same.
    if (secret().size() < 8) return text;
    replace_every(text, secret());
    replace_every(text, base64_encode(secret()));
    return text;
}
