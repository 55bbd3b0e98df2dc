#include "show/created_at.h"

#include <stdexcept>

#include "text/described.h"

namespace {

// Reads exactly `count` digits at `pos` into `value`, within [low, high].
bool read_number(const std::string& text, size_t& pos, size_t count, int low, int high, int& value) {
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

int days_in_month(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// "%Y-%m-%dT%H:%M:%S", optionally followed by "." and digits (gitcode sends milliseconds).
bool parse_date_time(const std::string& text, std::tm& tm) {
    size_t pos = 0;
    int year, month, day, hour, minute, second;
    if (!(read_number(text, pos, 4, 0, 9999, year) && read_char(text, pos, '-') &&
          read_number(text, pos, 2, 1, 12, month) && read_char(text, pos, '-') &&
          read_number(text, pos, 2, 1, 31, day) && read_char(text, pos, 'T') &&
          read_number(text, pos, 2, 0, 23, hour) && read_char(text, pos, ':') &&
          read_number(text, pos, 2, 0, 59, minute) && read_char(text, pos, ':') &&
          read_number(text, pos, 2, 0, 61, second)))
        return false;
    if (day > days_in_month(year, month)) return false;
    if (pos < text.size()) {
        if (text[pos++] != '.' || pos == text.size()) return false;
        for (; pos < text.size(); ++pos)
            if (text[pos] < '0' || text[pos] > '9') return false;
    }
    tm = std::tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return true;
}

// The text without its last `count` characters (code points, not bytes).
std::string without_last_chars(const std::string& text, size_t count) {
    size_t end = text.size();
    for (; count > 0 && end > 0; --count) {
        --end;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    }
    return text.substr(0, end);
}

}  // namespace

std::time_t created_at_seconds(const std::string& created_at) {
    std::tm tm;
    if (!parse_date_time(without_last_chars(created_at, 6), tm))
        throw std::runtime_error("created_at \"" + described(created_at) +
                                 "\" does not match the form %Y-%m-%dT%H:%M:%S+hh:mm");
    return std::mktime(&tm);
}
