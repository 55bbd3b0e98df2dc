/*
 * Sends API requests through the transport and turns answers into text, JSON or exceptions. Reads
 * are submitted under a ticket and collected in order of completion; a single read takes the same
 * path, submitting one and collecting one. Writes go out one at a time and block until they are
 * answered. Both share try_again, which decides on another attempt after a refusal, but a write is
 * repeated only where the service cannot have acted on it. Addresses pass through hide_token
 * before they enter a message.
 */
#include "api/requests_api.h"

#include <cctype>

#include "api/answer.h"
#include "api/header_field.h"
#include "api/retry_after.h"
#include "text/simdjson_library.h"
#include "api/token.h"
#include "exception.h"
#include "terminal/streams.h"
#include "conf_store/conf_values.h"

namespace {

bool is_success(long status) { return status >= 200 && status <= 206; }

// What a refusal says after its status: where a redirect pointed, and when to try again.
std::string location_part(const HttpResponse& response, std::string_view token) {
    const bool redirect = response.status >= 300 && response.status < 400;
    if (!redirect || response.location.empty()) return "";
    return ": location: " + hide_token(response.location, token, Holding::address);
}

// A 403 counts as a rate limit only when the remaining quota reads exactly "0" after trimming;
// with any other value, or none, it is an ordinary refusal.
bool is_rate_limit(const HttpResponse& response) {
    return response.status == 429 || (response.status == 403 && trimmed(response.rate_limit_remaining) == "0");
}

// A rate limit ends every command, `show pr` included.
FailureKind refusal_kind(const HttpResponse& response) {
    return is_rate_limit(response) ? FailureKind::rate_limited : FailureKind::refused_request;
}

// A wait of 0 is still a known wait and prints "retry after 0 s"; only a missing one leaves the
// number out.
std::string retry_part(const HttpResponse& response, std::optional<long long> wait) {
    if (!is_rate_limit(response)) return "";
    return wait ? ": rate limited: retry after " + std::to_string(*wait) + " s" : ": rate limited";
}

// Says why nothing seems to happen, to a person and to a job's log alike: a silent wait of up to a
// minute looks like a hang.
void note_wait(long long seconds) {
    write_to_stream("vantle: rate limited: waiting " + std::to_string(seconds) + " s before trying again\n",
                    Stream::err);
}

// Strings go in without JSON quotes and null becomes an empty value; anything else is written as
// JSON, so the number 5 gives "5" and true gives "true".
std::string header_value(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    return value.dump();
}

}  // namespace

RequestsApi::RequestsApi(const ReadConfYaml& conf, std::unique_ptr<HttpTransport> transport)
    : transport_(std::move(transport)) {
    const Json headers = conf.get("headers");
    if (!headers.is_object()) throw std::runtime_error("the service profile's 'headers' is not a map");
    for (const auto& [name, value] : headers.items()) headers_.emplace_back(name, header_value(value));
    times_ = conf_int(conf.get("requests", "retry_times"), "retry_times");
    timeout_ = conf_number(conf.get("requests", "timeout"), "timeout");
    long long mib = kDefaultMaxAnswerMib;
    const Json requests = conf.get("requests");
    if (requests.is_object() && requests.contains("max_answer_mib")) {
        const Json& value = requests.at("max_answer_mib");
        // A value that is not an integer becomes 0 and so fails the range check below with the
        // same message.
        mib = value.is_number_integer() ? value.get<long long>() : 0;
        // The reader keeps places in an answer as 32-bit offsets: an answer stays below 4 GiB.
        if (mib < 1 || mib > kMostAnswerMib)
            throw std::runtime_error("the setting 'max_answer_mib' of the service profile must be an integer from 1 "
                                     "to " + std::to_string(kMostAnswerMib));
    }
    // MiB to bytes: 16 becomes 16 << 20 = 16777216.
    max_answer_ = static_cast<size_t>(mib) << 20;
}

HttpRequest RequestsApi::request_for(const std::string& method, const std::string& address, std::string body) const {
    // Each request takes its own copy of the headers, and any method but GET is marked as having a
    // body; write_request corrects that mark when there is no data.
    HttpRequest request{method, address, headers_, std::move(body), method != "GET", timeout_};
    request.max_answer = max_answer_;
    request.token = token_;
    return request;
}

// The Retry-After field counts only on a rate limit; on any other status it is ignored and there
// is no wait.
std::optional<long long> RequestsApi::asked_wait(const HttpResponse& response) {
    if (!is_rate_limit(response)) return std::nullopt;
    return retry_after_seconds(response.retry_after, std::time(nullptr));
}

std::string RequestsApi::hide(std::string text) const { return hide_token(std::move(text), token_); }

std::string RequestsApi::shown_address(const std::string& address) const {
    return hide_token(address, token_, Holding::address);
}

// Counts `attempts` as those already sent: with retry_times 3, the third refusal is final. A
// refused read without a wait, a 404 for example, is repeated at once. On true, `request` is ready
// to be sent again.
bool RequestsApi::try_again(const HttpResponse& response, long long attempts, HttpRequest& request) const {
    if (attempts >= times_) return false;
    const std::optional<long long> wait = asked_wait(response);
    // A wait beyond the bound ends the attempts instead of being cut short, since asking earlier
    // would go against what the service said.
    if (wait && *wait > kLongestWait) return false;
    // Any other refusal of a write may have come after the service acted on it.
    if (request.is_write() && !(response.status == 429 && wait)) return false;
    if (wait && *wait > 0) {
        note_wait(*wait);
        // Only the earliest moment is recorded here; nothing sleeps, so next_get can go on
        // collecting other reads meanwhile.
        request.not_before = std::chrono::steady_clock::now() + std::chrono::seconds(*wait);
    }
    return true;
}

// One GET is the side-by-side machinery with a single request: one place for attempts and checks.
Json RequestsApi::requests_get(const std::string& address) {
    // next_get returns whichever read finishes first, so this pairing holds only while no other
    // read is pending.
    start_get(address);
    GetResult got = next_get();
    if (got.failure) std::rethrow_exception(got.failure);
    return parse_answer(got.body, address);
}

std::string RequestsApi::requests_get_json_text(const std::string& address) {
    start_get(address);
    GetResult got = next_get();
    if (got.failure) std::rethrow_exception(got.failure);
    // The body is checked and rewritten as text without building a Json value from it.
    const CheckedAnswer answer = check_answer(std::move(got.body), shown_address(address));
    std::string out;
    append_json_text(out, answer.body, false, 0);
    return out;
}

// Moves the body out of `response`, so the caller must not read it there afterwards.
std::string RequestsApi::checked_body(HttpResponse& response, const std::string& address) const {
    if (!is_valid_utf8_answer(response.body))
        throw UnreadableAnswer("the answer of " + shown_address(address) + " is not UTF-8 text");
    return std::move(response.body);
}

std::string RequestsApi::get_failure(const HttpResponse& response, const std::string& address) const {
    return "request " + shown_address(address) + " failed: status code: " + std::to_string(response.status) +
           ": reason: " + response.reason + location_part(response, token_) + retry_part(response, asked_wait(response));
}

namespace {

// An exception_ptr cannot be inspected directly: rethrowing it is how its type and its
// dropped_read mark are reached.
bool is_dropped_read(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TransportError& e) {
        return e.dropped_read;
    } catch (...) {
        return false;
    }
}

}  // namespace

size_t RequestsApi::start_get(const std::string& address) {
    if (times_ < 1) throw std::runtime_error("retry_times is below 1: no request was sent");
    const size_t ticket = next_ticket_++;
    // Recorded before the submit, since next_get looks up every completion here; the 1 counts the
    // attempt about to go out.
    pending_[ticket] = PendingGet{address, 1};
    transport_->submit(ticket, request_for("GET", address, ""));
    return ticket;
}

// Blocks until one read is finally settled, repeating dropped or refused ones on the way. Failures
// of the request are returned in `failure`, not thrown, so the caller still learns which ticket
// they belong to. A completion whose ticket is not pending makes at() throw.
RequestsApi::GetResult RequestsApi::next_get() {
    while (true) {
        Completion done = transport_->wait();
        PendingGet& pending = pending_.at(done.id);
        GetResult result{done.id, "", done.failure, "", "", "", {}};
        if (result.failure && pending.attempts < times_ && is_dropped_read(result.failure)) {
            ++pending.attempts;
            // The ticket stays the same across attempts, so the caller's mapping from ticket to
            // address holds.
            transport_->submit(done.id, request_for("GET", pending.address, ""));
            continue;
        }
        if (!result.failure && !is_success(done.response.status)) {
            // Built before the decision because try_again writes the waiting time into it; it is
            // dropped when the answer is no.
            HttpRequest again = request_for("GET", pending.address, "");
            if (try_again(done.response, pending.attempts, again)) {
                ++pending.attempts;
                transport_->submit(done.id, again);
                continue;
            }
        }
        // Refusals and text that is not UTF-8 are thrown here only to be caught below and stored,
        // which gives them the same way out as transport failures.
        try {
            if (!result.failure && !is_success(done.response.status))
                throw BaseCustomException(get_failure(done.response, pending.address), refusal_kind(done.response));
            if (!result.failure) {
                result.body = checked_body(done.response, pending.address);
                result.total_count = std::move(done.response.total_count);
                result.total_pages = std::move(done.response.total_pages);
                result.http_version = std::move(done.response.http_version);
                result.rate_limit = std::move(done.response.rate_limit);
            }
        } catch (...) {
            result.failure = std::current_exception();
        }
        // Erased last: `pending` refers into this map, and its address is used for the messages
        // above.
        pending_.erase(done.id);
        return result;
    }
}

// The ticket counter is not reset, so later reads get numbers that no abandoned read had.
void RequestsApi::abandon_gets() {
    transport_->abandon();
    pending_.clear();
}

Json RequestsApi::parse_answer(const std::string& body, const std::string& address) const {
    // What is read whole is written back by walks that recurse: the reader's bound holds here too.
    check_nesting(body, shown_address(address));
    try {
        // check_nesting returns quietly on text that is not JSON, which leaves this parse to
        // report it.
        return Json::parse(body);
    } catch (const Json::exception&) {  // also a number beyond the range of a double
        throw UnreadableAnswer("the answer of " + shown_address(address) + " is not JSON");
    }
}

std::string RequestsApi::write_request(const std::string& method, const std::string& address, const Json& data) {
    if (times_ < 1) throw std::runtime_error("retry_times is below 1: no request was sent");
    // A string is sent as it stands, without quotes or escaping; other values are sent as JSON
    // text.
    const std::string body = data.is_string() ? data.get<std::string>() : data.is_null() ? "" : json_text(data);
    HttpRequest request = request_for(method, address, body);
    // Null means no body, while an empty string is still a body, of zero length.
    request.has_body = !data.is_null();
    // The same request object serves all attempts, so a not_before set by try_again applies to the
    // next send.
    for (long long attempts = 1;; ++attempts) {
        HttpResponse response;
        try {
            response = transport_->send(request);
        } catch (const TransportError& e) {
            // Unless the transport vouches that nothing was sent, the write may have taken effect,
            // so it is reported as uncertain and not repeated. An unsent one is tried again up to
            // retry_times.
            if (!e.unsent) throw UncertainWrite(e.what() + std::string(kUncertainWrite), FailureKind::transport);
            if (attempts < times_) continue;
            throw;
        }
        // Accepted is accepted: whatever the body holds, -show prints it in its visible form.
        if (is_success(response.status)) return std::move(response.body);
        // fail_write throws on every path, so the loop goes round only when try_again agreed.
        if (!try_again(response, attempts, request)) fail_write(method, address, response);
    }
}

// Unlike the message for a read, this one includes the answer's body, where a service may explain
// its refusal.
void RequestsApi::fail_write(const std::string& method, const std::string& address,
                             const HttpResponse& response) const {
    std::string lower = method;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string message = lower + " " + shown_address(address) + " failed: status code: " +
                                std::to_string(response.status) + ": reason: " + response.reason +
                                location_part(response, token_) + ": text: " + response.body +
                                retry_part(response, asked_wait(response));
    // A gateway's time-out or a conflict may come after the service acted on the write.
    if (response.status >= 500 || response.status == 409)
        throw UncertainWrite(message + std::string(kUncertainWrite), FailureKind::refused_request);
    throw BaseCustomException(message, refusal_kind(response));
}

std::string RequestsApi::requests_post(const std::string& address, const Json& data) {
    return write_request("POST", address, data);
}

std::string RequestsApi::requests_patch(const std::string& address, const Json& data) {
    return write_request("PATCH", address, data);
}

std::string RequestsApi::requests_put(const std::string& address, const Json& data) {
    return write_request("PUT", address, data);
}

// Null data sends a DELETE without a body.
std::string RequestsApi::requests_delete(const std::string& address, const Json& data) {
    return write_request("DELETE", address, data);
}
