/*
 * Looks up the reason phrase of a status code in a fixed table, by a linear search: 404 gives "Not
 * Found", while a code absent from the table, such as 299, gives an empty string.
 */
#include "api/status_phrase.h"

#include <algorithm>
#include <array>
#include <utility>

std::string status_phrase(long status) {
    // The size must match the number of entries: one too few does not compile, and a spare slot
    // would hold status 0 with a null phrase, which must not become a std::string. The entries are
    // not in order (407 and 417 stand last), so a binary search would miss some.
    static constexpr std::array<std::pair<long, const char*>, 41> kPhrases = {{
        {100, "Continue"}, {101, "Switching Protocols"}, {200, "OK"}, {201, "Created"}, {202, "Accepted"},
        {203, "Non-Authoritative Information"}, {204, "No Content"}, {205, "Reset Content"},
        {206, "Partial Content"}, {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"},
        {303, "See Other"}, {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"},
        {308, "Permanent Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"},
        {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
        {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"}, {411, "Length Required"},
        {412, "Precondition Failed"}, {413, "Content Too Large"}, {415, "Unsupported Media Type"},
        {422, "Unprocessable Content"}, {429, "Too Many Requests"}, {500, "Internal Server Error"},
        {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
        {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"}, {407, "Proxy Authentication Required"},
        {417, "Expectation Failed"},
    }};
    const auto it = std::find_if(kPhrases.begin(), kPhrases.end(), [status](const auto& p) { return p.first == status; });
    return it == kPhrases.end() ? "" : it->second;
}
