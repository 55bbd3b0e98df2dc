#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// One HTTP request as the transport sends it.
struct HttpRequest {
    std::string method;  // GET, POST, PATCH, PUT, DELETE
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool has_body = false;
    double timeout = 0;  // seconds, for connecting and for each wait for data
    size_t max_answer = 0;  // bytes one answer may hold; 0: no bound
    // Not sent before this moment (a wait the service asked for).
    std::chrono::steady_clock::time_point not_before{};
    // The token the request carries (empty when none): every message about the request hides it.
    std::string token{};

    // A write goes out once per attempt, on a connection of its own, and is never redirected.
    bool is_write() const { return method != "GET"; }
};
