#pragma once

// One HTTP exchange on a libcurl handle: the request as libcurl sends it, what the callbacks
// collect of the answer, and how the exchange's outcome reads.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "api/curl_api.h"
#include "api/requests_api.h"
#include "api/speed_watch.h"

using Clock = std::chrono::steady_clock;

// A read follows at most this many redirects.
constexpr int kMostRedirects = 5;
// The bytes libcurl reads at once on each transfer's connection.
constexpr long kReceiveBuffer = 256L * 1024;

// Why the transport itself ended an exchange.
enum class Ending : std::uint8_t { none, silent, slow, too_large, header_too_large, not_resent };

// What one exchange has received so far, and how many bytes the callbacks have seen move.
struct Transfer {
    HttpResponse response;
    size_t max_answer = 0;
    size_t header_bytes = 0;
    Ending ending = Ending::none;
    // As the callbacks see them: the request's body sent and the answer's header and body received.
    unsigned long long seen = 0;
    unsigned long long seen_received = 0;
    curl_off_t sent = 0;
    curl_socket_t opened = CURL_SOCKET_BAD;  // the socket of a connection this exchange opened
    // The connection the request went out on (its addresses and ports), once libcurl has one.
    std::string connection;
    bool write = false;
    int sends = 0;  // how often libcurl set out to send the request
};

// One exchange under way: everything libcurl reads from while it runs.
struct Exchange {
    size_t id = 0;
    HttpRequest request;
    std::string first_url;  // the address asked for, before any redirect
    int redirects = 0;
    std::string url;
    HeaderList headers;
    Easy handle;
    Transfer transfer;
    SpeedWatch watch{0, Clock::now()};
    // The bytes the socket has moved (it sees a header line arriving byte by byte, before libcurl
    // hands it over whole, and the bytes that carry none of the answer) and those the callbacks
    // saw, at the last check.
    curl_socket_t socket = CURL_SOCKET_BAD;
    unsigned long long socket_bytes = 0;
    unsigned long long seen_checked = 0;
    unsigned long long seen_received_checked = 0;
    unsigned long long socket_received = 0;
    SpeedWatch::Counts counts;
    char error[CURL_ERROR_SIZE] = "";
};

// `share`: what the run's exchanges share (TLS sessions, names looked up). A read over TLS waits
// for a connection under way that may turn out to be HTTP/2 when `may_wait`.
std::unique_ptr<Exchange> prepare(size_t id, const HttpRequest& request, CURLSH* share, bool may_wait);
// Brings `counts` up to date. Progress is only what the callbacks see of the answer (and of the
// request's body); the socket's bytes only keep the exchange from being silent, and only when it
// is `alone` on its connection: over HTTP/2 a connection carries many exchanges, and one must not
// live on the bytes of the others.
void count_bytes(Exchange& exchange, bool alone);
// Whether the exchange went over HTTP/2, once it has ended.
bool went_multiplexed(const Exchange& exchange);
// The exchange's outcome once libcurl has finished it with `code`.
Completion finish(Exchange& exchange, CURLcode code);
// `unsent`: the failure proves that the request never left (TransportError).
TransportError exchange_failure(const Exchange& exchange, const std::string& text, bool unsent = false,
                                bool dropped_read = false);
// Where a 3xx answer points, as an absolute address; empty when it names nowhere.
std::string redirect_target(CURL* handle);
bool is_redirect(long status);
