#include "manager/done_line.h"

#include <exception>

#include "api/answer.h"

namespace {

enum Slot { kNumber, kHtmlUrl };

// The answer's number (text, or an integer as written) and page address; an answer that is not a
// JSON map, or fields of another kind, give none.
struct Named {
    std::string number;
    std::string address;
};

Named named_in(const std::string& answer) {
    static const FieldPlan kPlan({"number", "html_url"});
    Named named;
    try {
        const Page page = read_record(answer, "", kPlan);
        if (page.size() != 1 || !page.item(0).is_map()) return named;
        const Field& number = page.field(0, kNumber);
        if (number.is_text()) named.number = field_text(number);
        if (is_integer(number)) named.number = std::string(number.raw());
        const Field& address = page.field(0, kHtmlUrl);
        if (address.is_text()) named.address = field_text(address);
    } catch (const std::exception&) {
    }
    return named;
}

}  // namespace

std::string done_line(const std::string& done, const std::string& answer, bool numbered, const OptionText& number) {
    const Named named = named_in(answer);
    std::string line = done;
    if (numbered) {
        const std::string shown_number = named.number.empty() && number ? *number : named.number;
        if (!shown_number.empty()) line += " " + shown_number;
    }
    if (!named.address.empty()) line += ": " + named.address;
    return line;
}
