#pragma once

#include <cstddef>
#include <string>
#include <vector>
#include <utility>

// One HTTP answer as the transport received it.
struct HttpResponse {
    HttpResponse() = default;
    HttpResponse(long status, std::string reason, std::string body)
        : status(status), reason(std::move(reason)), body(std::move(body)) {}

    long status = 0;
    std::string reason;
    std::string body;
    std::string location;              // where a 3xx points, as an absolute address
    std::string retry_after;           // the Retry-After field, as received
    std::string rate_limit_remaining;  // the X-RateLimit-Remaining field, as received
    // The totals a list answer announces, as received: gitee's total_count and total_page,
    // gitcode's x-total and x-total-pages.
    std::string total_count;
    std::string total_pages;
    std::string http_version;             // "HTTP/1.1", "HTTP/2": the status line's first word
    std::vector<std::string> rate_limit;  // the X-RateLimit-* and RateLimit-* header lines, as received
};

// Room kept free behind an answer's bytes, so that the JSON reader can parse it where it lies.
inline constexpr size_t kAnswerPadding = 64;
