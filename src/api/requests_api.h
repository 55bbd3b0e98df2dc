#pragma once

#include <chrono>
#include <deque>
#include <exception>
#include <map>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "json/json_text.h"
#include "conf_store/read_conf_yaml.h"

struct HttpRequest {
    std::string method;  // GET, POST, PATCH, PUT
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

// A network failure or time-out: the attempt could not be completed. Its message never holds a
// token (the transport names the masked address).
class TransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Room kept free behind an answer's bytes, so that the JSON reader can parse it where it lies.
inline constexpr size_t kAnswerPadding = 64;

// A request started with `submit` that has ended: its response, or the failure that ended it.
struct Completion {
    size_t id = 0;
    HttpResponse response;
    std::exception_ptr failure;
};

// HTTP exchanges. No state of an exchange is carried into the next but the open connections.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse send(const HttpRequest& request) = 0;

    // Exchanges side by side: `submit` starts one, `wait` gives back the next that has ended, in
    // whatever order they end. This default runs each at once, when it is submitted.
    virtual void submit(size_t id, const HttpRequest& request);
    virtual Completion wait();
    // Drops every exchange still under way.
    virtual void abandon();

private:
    std::deque<Completion> done_;
};

// The libcurl transport. Creating it costs nothing: libcurl is initialised on the first send.
std::unique_ptr<HttpTransport> make_curl_transport();

// The seconds a Retry-After value asks to wait (delay-seconds or an HTTP date, counted from
// `now`); none when the value is neither.
std::optional<long long> retry_after_seconds(const std::string& value, std::time_t now);

class RequestsApi {
public:
    // The longest wait for a rate limit that a request sits out; a longer one ends it.
    static constexpr long long kLongestWait = 60;
    static constexpr long long kDefaultMaxAnswerMib = 512;

    // Reads headers, requests/retry_times and requests/timeout from the service profile, and
    // requests/max_answer_mib when it is there.
    RequestsApi(const ReadConfYaml& conf, std::unique_ptr<HttpTransport> transport);

    Json requests_get(const std::string& address);

    // A text `data` is sent unchanged; anything else as its compact JSON text.
    std::string requests_post(const std::string& address, const Json& data);
    std::string requests_patch(const std::string& address, const Json& data);
    std::string requests_put(const std::string& address, const Json& data);

    // The stored token back to its text, for a request that carries it. The layer keeps it as the
    // token of its requests: its messages, the transport's and those passed through `hide` lose it.
    std::string decode_auth(const std::string& auth);
    // The token of this run's requests (empty before a command decoded one).
    const std::string& token() const { return token_; }
    // `text` with the token of this run's requests hidden.
    std::string hide(std::string text) const;
    // The address as messages show it: the token of this run's requests, and every access_token
    // value, hidden.
    std::string shown_address(const std::string& address) const;

    // GETs side by side, each with up to retry_times attempts and the body's UTF-8 check. `start_get`
    // returns a ticket; `next_get` waits for the next request to end and gives its body, or in
    // `failure` what ends it: a refusal (BaseCustomException), a network failure, an unreadable body.
    struct GetResult {
        size_t ticket = 0;
        std::string body;
        std::exception_ptr failure;
        std::string total_count;  // the answer's totals, as received (HttpResponse)
        std::string total_pages;
        std::string http_version;  // as HttpResponse has them
        std::vector<std::string> rate_limit;
    };
    size_t start_get(const std::string& address);
    GetResult next_get();
    void abandon_gets();

private:
    std::string write_request(const std::string& method, const std::string& address, const Json& data);
    // An answer's body parsed; `address` names it in the diagnostic when it is not JSON.
    Json parse_answer(const std::string& body, const std::string& address) const;
    // The body of a successful answer to a GET, checked; anything else throws.
    std::string checked_body(HttpResponse& response, const std::string& address) const;
    std::string get_failure(const HttpResponse& response, const std::string& address) const;
    HttpRequest request_for(const std::string& method, const std::string& address, std::string body) const;
    // The one retry rule, after an unsuccessful answer to the `attempts`-th attempt: whether another
    // attempt follows, and if so `request` waits first as long as the service asked.
    bool try_again(const HttpResponse& response, long long attempts, HttpRequest& request) const;
    // The wait a rate-limited answer asks for before the next attempt; none for other answers.
    // A wait beyond kLongestWait ends the request at once.
    static std::optional<long long> asked_wait(const HttpResponse& response);

    struct PendingGet {
        std::string address;
        long long attempts = 0;
    };
    std::map<size_t, PendingGet> pending_;
    size_t next_ticket_ = 0;

    std::vector<std::pair<std::string, std::string>> headers_;
    long long times_;
    double timeout_;
    size_t max_answer_;
    std::unique_ptr<HttpTransport> transport_;
    std::string token_;
};
