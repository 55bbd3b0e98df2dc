// The JSON text writer: any parsed JSON value, written in the compact and in the indented form,
// is ASCII and parses back equal. Any UTF-8 text as a JSON string does the same. The grammar check
// that answers pass agrees with the JSON library on every UTF-8 text without a NUL byte, once the
// text is rid of what the library refuses beyond the grammar (half surrogate pairs, numbers
// beyond a double). On every text the grammar accepts, the count of a list's items that a listing
// makes before the check agrees with the items the check finds, on either path of the count.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "text/utf8.h"
#include "json/json_count.h"
#include "json/json_grammar.h"

namespace {

void check_written(const Json& value) {
    for (const bool indented : {false, true}) {
        const std::string written = json_text(value, indented);
        for (const char c : written)
            fuzz::check(static_cast<unsigned char>(c) < 0x80, "the JSON text is not ASCII: " + written);
        if (!indented) fuzz::check(written.find('\n') == std::string::npos, "the compact form has a line break");
        Json again;
        try {
            again = Json::parse(written);
        } catch (const Json::exception& e) {
            fuzz::fail(std::string("the JSON text does not parse: ") + e.what() + "\n" + written);
        }
        fuzz::check(fuzz::same(again, value), "the JSON text parses back different: " + written);
    }
}

// The requests a listing sends rest on the count: too high, it asks for a page past the loop's end;
// too low, it holds the next page back until this one is read.
void check_count(const std::string& text) {
    struct Counted : ListReader {
        size_t items = 0;
        void item(std::string_view, const std::vector<std::uint32_t>&) override { ++items; }
    } list;
    if (!is_json_text(text, &list)) return;
    fuzz::check(count_list_items(text) == list.items, "the count disagrees with the grammar check: " + text);
    fuzz::check(count_list_items_narrow(text) == list.items,
                "the narrow count disagrees with the grammar check: " + text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_count(text);
    if (is_valid_utf8(text)) {
        check_written(Json::object({{text, text}}));
        // The library takes a NUL byte for the end of the text; the grammar allows none outside strings.
        if (text.find('\0') == std::string::npos)
            fuzz::check(is_json_text(text) == Json::accept(fuzz::tamed(text, true)),
                        "the grammar check and the JSON library disagree");
        else
            fuzz::check(!is_json_text(text) || Json::accept(text), "a text with a NUL byte passed the grammar check");
    }
    Json value;
    try {
        value = Json::parse(text);
    } catch (const Json::exception&) {
        return 0;
    }
    check_written(value);
    return 0;
}
