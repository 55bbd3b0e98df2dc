/*
 * Turns a timestamp text into seconds since the epoch and nanoseconds, so that times written with
 * different offsets compare as instants. The parser moves one position through the text, each
 * helper reading its part and advancing it, and a mismatch gives nullopt. The entry point turns
 * that into an exception quoting the text.
 */
#include "show/created_at.h"

#include <ctime>
#include <optional>
#include <stdexcept>

#include "text/described.h"

namespace {

// Reads exactly `count` digits at `pos` into `value`, within [low, high].
bool read_number(const std::string& text, size_t& pos, size_t count, int low, int high, int& value) {
    // The length is checked first, so the loop stays within the text. On failure pos may already
    // have moved; the callers then give up.
    if (pos + count > text.size()) return false;
    value = 0;
    for (size_t k = 0; k < count; ++k, ++pos) {
        if (text[pos] < '0' || text[pos] > '9') return false;
        value = value * 10 + (text[pos] - '0');
    }
    return value >= low && value <= high;
}

bool read_char(const std::string& text, size_t& pos, char expected) {
    return pos < text.size() && text[pos++] == expected;
}

// month must be 1 to 12, as it indexes the table.
int days_in_month(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// An RFC 3339 time: "%Y-%m-%dT%H:%M:%S", optional fractional seconds, then "Z" or an offset
// (+hh:mm, or +hhmm as some services write it), as its instant.
std::optional<CreatedAt> read_rfc3339(const std::string& text) {
    size_t pos = 0;
    int year, month, day, hour, minute, second;
    // The && chain keeps the reads in order, and ++pos steps over the T only after its bounds
    // check. Second 60 admits a leap second.
    if (!(read_number(text, pos, 4, 0, 9999, year) && read_char(text, pos, '-') &&
          read_number(text, pos, 2, 1, 12, month) && read_char(text, pos, '-') &&
          read_number(text, pos, 2, 1, 31, day) && pos < text.size() && (text[pos] == 'T' || text[pos] == 't') &&
          read_number(text, ++pos, 2, 0, 23, hour) && read_char(text, pos, ':') &&
          read_number(text, pos, 2, 0, 59, minute) && read_char(text, pos, ':') &&
          read_number(text, pos, 2, 0, 60, second)))
        return std::nullopt;
    if (day > days_in_month(year, month)) return std::nullopt;
    long nanos = 0;
    if (pos < text.size() && text[pos] == '.') {
        const size_t first = ++pos;
        // The first digit is worth 100000000, so ".5" gives 500000000; after nine digits scale is
        // 0 and further ones add nothing.
        for (long scale = 100000000; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, scale /= 10)
            nanos += (text[pos] - '0') * scale;
        if (pos == first) return std::nullopt;
    }
    long long offset = 0;
    if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const int sign = text[pos++] == '-' ? -1 : 1;
        int offset_hours, offset_minutes;
        if (!read_number(text, pos, 2, 0, 23, offset_hours)) return std::nullopt;
        if (pos < text.size() && text[pos] == ':') ++pos;
        if (!read_number(text, pos, 2, 0, 59, offset_minutes)) return std::nullopt;
        // Local time is ahead of UTC by a positive offset, hence the subtraction below:
        // 12:00:00+05:30 has offset 19800 and means 06:30:00Z.
        offset = sign * (offset_hours * 3600LL + offset_minutes * 60LL);
    } else {
        return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;
    // timegm takes these fields as UTC whatever the local time zone, and carries second 60 into
    // the next minute.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return CreatedAt{static_cast<long long>(timegm(&tm)) - offset, nanos};
}

}  // namespace

CreatedAt created_at_instant(const std::string& created_at) {
    const std::optional<CreatedAt> key = read_rfc3339(created_at);
    if (!key)
        throw std::runtime_error("created_at \"" + described(created_at) +
                                 "\" does not match the form %Y-%m-%dT%H:%M:%S+hh:mm");
    return *key;
}
