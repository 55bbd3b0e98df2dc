#pragma once

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/transport.h"
#include "conf_store/read_conf_yaml.h"
#include "json/json_text.h"
#include "exception.h"

// A write that went out and drew no answer telling what became of it (a 5xx, a 409, a time-out or
// a connection lost after sending): it may or may not have been made. Its message says so; the
// command adds how to look.
class UncertainWrite : public BaseCustomException {
public:
    using BaseCustomException::BaseCustomException;
};

// What an uncertain write's message ends with.
inline constexpr std::string_view kUncertainWrite = ": the write may or may not have been made";

class RequestsApi {
public:
    // The longest wait for a rate limit that a request sits out; a longer one ends it.
    static constexpr long long kLongestWait = 60;
    static constexpr long long kDefaultMaxAnswerMib = 512;
    static constexpr long long kMostAnswerMib = 4095;  // answers stay below 4 GiB

    // Reads headers, requests/retry_times and requests/timeout from the service profile, and
    // requests/max_answer_mib when it is there.
    RequestsApi(const ReadConfYaml& conf, std::unique_ptr<HttpTransport> transport);

    Json requests_get(const std::string& address);
    // The answer of a GET in the program's compact JSON form, every integer exactly as received
    // (the Json value of requests_get holds none beyond 64 bits).
    std::string requests_get_json_text(const std::string& address);

    // A text `data` is sent unchanged; anything else as its compact JSON text.
    std::string requests_post(const std::string& address, const Json& data);
    std::string requests_patch(const std::string& address, const Json& data);
    std::string requests_put(const std::string& address, const Json& data);
    // A DELETE: null `data` sends no body.
    std::string requests_delete(const std::string& address, const Json& data);

    // The bound of one answer, in bytes (requests/max_answer_mib).
    size_t max_answer() const { return max_answer_; }

    // The token of this run's requests, handed over once when the command is built: its messages,
    // the transport's and those passed through `hide` lose it.
    void use_token(std::string token) { token_ = std::move(token); }
    // The token of this run's requests (empty before a command handed one over).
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
    // How many GETs may be under way at once: `streams` while the service speaks HTTP/2 (many
    // requests on one connection), else `parallel` (one connection each).
    long long side_by_side(long long parallel, long long streams) const {
        return transport_->multiplexing() ? streams : parallel;
    }
    GetResult next_get();
    void abandon_gets();

private:
    std::string write_request(const std::string& method, const std::string& address, const Json& data);
    // Ends a write answered with `response`.
    [[noreturn]] void fail_write(const std::string& method, const std::string& address,
                                 const HttpResponse& response) const;
    // An answer's body parsed; `address` names it in the diagnostic when it is not JSON.
    Json parse_answer(const std::string& body, const std::string& address) const;
    // The body of a successful answer to a GET, checked; anything else throws.
    std::string checked_body(HttpResponse& response, const std::string& address) const;
    std::string get_failure(const HttpResponse& response, const std::string& address) const;
    HttpRequest request_for(const std::string& method, const std::string& address, std::string body) const;
    // The one retry rule, after an unsuccessful answer to the `attempts`-th attempt: whether another
    // attempt follows, and if so `request` waits first as long as the service asked. A write goes
    // again only after a 429 that asks for a wait within kLongestWait: the service did not act.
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
