/*
 * Turns the text of a Retry-After value into a number of seconds. The trimmed text is tried first
 * as a run of digits, then as a fixed-length HTTP date measured against the caller's `now`. Text
 * that is neither gives none, which stays distinct from a wait of 0.
 */
#include "api/retry_after.h"

#include "api/header_field.h"

namespace {

// An IMF-fixdate such as "Sun, 06 Nov 1994 08:49:37 GMT", as seconds since the epoch.
std::optional<std::time_t> http_date(const std::string& text) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The exact length also keeps every fixed position read below inside the text.
    if (text.size() != 29 || text.compare(3, 2, ", ") != 0 || text.compare(25, 4, " GMT") != 0) return std::nullopt;
    const auto number = [&text](size_t pos, size_t count) {
        // -1 marks a character that is not a digit; the range check below turns it into none.
        int value = 0;
        for (size_t k = pos; k < pos + count; ++k) {
            if (text[k] < '0' || text[k] > '9') return -1;
            value = value * 10 + (text[k] - '0');
        }
        return value;
    };
    std::tm tm{};
    tm.tm_mday = number(5, 2);
    // Stays -1 when no month name matches, which rejects the date.
    tm.tm_mon = -1;
    for (int m = 0; m < 12; ++m)
        if (text.compare(8, 3, kMonths[m]) == 0) tm.tm_mon = m;
    tm.tm_year = number(12, 4) - 1900;
    tm.tm_hour = number(17, 2);
    tm.tm_min = number(20, 2);
    tm.tm_sec = number(23, 2);
    if (tm.tm_mday < 1 || tm.tm_mon < 0 || tm.tm_year < 0 || tm.tm_hour < 0 || tm.tm_min < 0 || tm.tm_sec < 0 ||
        text[7] != ' ' || text[11] != ' ' || text[16] != ' ' || text[19] != ':' || text[22] != ':')
        return std::nullopt;
    // timegm reads the fields as UTC, so the local time zone does not shift the result.
    return timegm(&tm);
}

}  // namespace

std::optional<long long> retry_after_seconds(const std::string& value, std::time_t now) {
    const std::string text = trimmed(value);
    if (text.empty()) return std::nullopt;
    if (text.find_first_not_of("0123456789") == std::string::npos) {
        // Anything past a day is as good as forever here.
        return text.size() > 9 ? 999999999LL : std::stoll(text);
    }
    const std::optional<std::time_t> date = http_date(text);
    if (!date) return std::nullopt;
    // A date already past means no wait left: 0, not none.
    return *date > now ? static_cast<long long>(*date - now) : 0LL;
}
