// Address building and token masking. The input is NUL-separated words: the token, a URL template,
// then the values for its placeholders. The token goes through the stored form (base64) and back,
// into the query of a listing address and of a write address; the masked address must equal the
// address with exactly the token replaced by "***", whatever bytes the token holds.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "api/address.h"
#include "text/base64.h"
#include "text/utf8.h"
#include "api/token.h"
#include "conf_store/account.h"

namespace {
const std::string kApiUrl = "https://api.fuzz/v5";
const std::string kKey = "access_token=";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words = fuzz::split_words(std::string_view(reinterpret_cast<const char*>(data), size));
    if (words.size() < 2) return 0;
    const std::string token = words[0];
    const std::string url_template = words[1];
    const std::vector<std::string> values(words.begin() + 2, words.end());

    const std::string stored = base64_encode(token);
    std::string decoded;
    try {
        decoded = decode_auth(stored);
    } catch (const std::runtime_error&) {
        fuzz::check(!is_valid_utf8(token), "a UTF-8 token does not come back from its stored form");
        return 0;
    }
    fuzz::check(decoded == token, "the token does not come back from its stored form");

    const ReadConfYaml conf("/nonexistent/profile.yaml", Json{{"api", {{"op", url_template}}}});
    std::string path;
    try {
        path = fill_template(url_template, values);
    } catch (const std::runtime_error&) {
        return 0;  // more placeholders than values
    }
    for (const std::string& tail : {std::string("&page=1&per_page=3&state=all"), std::string()}) {
        const std::string address = build_address(conf, kApiUrl, "op", values, "?" + kKey + decoded + tail);
        fuzz::check(address == kApiUrl + path + "?" + kKey + token + tail, "the address is not built as templated");
        const std::string masked = hide_token(address, token, Holding::address);
        const std::string expected = kApiUrl + path + "?" + kKey + "***" + tail;
        // A path that itself holds the key is masked too, and so is the token (in any of the forms
        // a message can quote it in) wherever else it stands, when it is long enough; only the
        // query's token is judged here.
        if ((kApiUrl + path).find(kKey) != std::string::npos) continue;
        const std::vector<std::string> forms = token_forms(token);
        if (token.size() >= 8 && std::any_of(forms.begin(), forms.end(), [&expected](const std::string& form) {
                return expected.find(form) != std::string::npos;
            }))
            continue;
        fuzz::check(masked == expected, "the token is not masked exactly: " + masked);
    }
    return 0;
}
