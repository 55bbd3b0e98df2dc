// The JSON text writer: any parsed JSON value, written in the compact and in the indented form,
// is ASCII and parses back equal. Any UTF-8 text as a JSON string does the same. The grammar check
// that answers pass agrees with the JSON library on every UTF-8 text without a NUL byte, once the
// text is rid of what the library refuses beyond the grammar (half surrogate pairs, numbers
// beyond a double). On every text the grammar accepts, the count of a list's items that a listing
// makes before the check agrees with the items the check finds, on either path of the count.
// A value the grammar accepts is written back as JSON text in both number forms, the same but for
// numbers: with the service's numbers, each as received; in the listings' form, each integer too.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "fuzz_support.h"
#include "text/utf8.h"
#include "json/json_count.h"
#include "json/json_grammar.h"
#include "json/json_tokens.h"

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

// The number tokens of a JSON text, in order; strings are passed over.
std::vector<std::string_view> numbers_of(std::string_view text) {
    std::vector<std::string_view> numbers;
    for (size_t pos = 0; pos < text.size();) {
        const char c = text[pos];
        if (c == '"') {
            for (++pos; pos < text.size() && text[pos] != '"'; ++pos)
                if (text[pos] == '\\') ++pos;
            ++pos;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            bool integer = false;
            const size_t length = json_tokens::number_length(text.substr(pos), integer);
            numbers.push_back(text.substr(pos, length));
            pos += length > 0 ? length : 1;
        } else {
            ++pos;
        }
    }
    return numbers;
}

// The writer takes what an answer is once the request layer has found it UTF-8 and the grammar
// check has passed it.
void check_numbers(const std::string& text) {
    if (!is_valid_utf8(text) || !is_json_text(text)) return;
    std::string shortest, received;
    append_json_text(shortest, text, false, 0);
    append_json_text(received, text, false, 0, NumberForm::received);
    fuzz::check(is_json_text(shortest) && is_json_text(received), "a value written back is not JSON: " + text);
    const std::vector<std::string_view> given = numbers_of(text);
    const std::unordered_set<std::string_view> tokens(given.begin(), given.end());
    const std::vector<std::string_view> short_numbers = numbers_of(shortest);
    const std::vector<std::string_view> received_numbers = numbers_of(received);
    fuzz::check(short_numbers.size() == received_numbers.size(), "the two number forms differ in shape: " + text);
    for (size_t i = 0; i < received_numbers.size(); ++i) {
        const std::string_view number = received_numbers[i];
        fuzz::check(tokens.contains(number), "a number not received: " + std::string(number) + " of " + text);
        bool integer = false;
        json_tokens::is_number(number, integer);
        if (integer && number != "-0")
            fuzz::check(short_numbers[i] == number, "an integer rewritten: " + std::string(short_numbers[i]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_count(text);
    check_numbers(text);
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
