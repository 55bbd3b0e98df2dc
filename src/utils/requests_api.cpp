/*
 * Sends JSON API requests through a replaceable transport and turns the answers into text, parsed
 * JSON or errors that name the masked address. Reads work by ticket: a GET is recorded as pending
 * and submitted, and its completion is later matched to that record, then repeated if refused or
 * handed out as a body or a failure. Writes bypass the tickets and call the transport directly in
 * a loop. The transport functions here run a submitted request at once and queue its outcome, so a
 * submit must come before each wait. Headers, time-out and attempt limit are read at construction
 * and shared by both paths.
 */
#include "utils/requests_api.h"

#include <cctype>

#include "utils/common.h"
#include "utils/exception.h"

namespace {

// The range ends at 206, so 207 and every redirect count as refusals.
bool is_success(long status) { return status >= 200 && status <= 206; }

// A number or boolean becomes its JSON text, so 5 gives "5"; null gives an empty value.
std::string header_value(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    return value.dump();
}

}  // namespace

std::string mask_address(const std::string& address) {
    static constexpr std::string_view kKey = "access_token=";
    const std::string& token = noted_secret();
    std::string out;
    size_t pos = 0;
    while (true) {
        const size_t found = address.find(kKey, pos);
        if (found == std::string::npos) break;
        out.append(address, pos, found + kKey.size() - pos);
        out += "***";
        // The token goes into the query as it is, so it may hold "&" itself: all of it is hidden.
        size_t value_end = found + kKey.size();
        // With the noted token "a&b", "?access_token=a&b&page=1" becomes
        // "?access_token=***&page=1"; without this skip the search for "&" would stop inside the
        // token and show "&b".
        if (!token.empty() && address.compare(value_end, token.size(), token) == 0) value_end += token.size();
        const size_t amp = address.find('&', value_end);
        pos = amp == std::string::npos ? address.size() : amp;
    }
    out.append(address, pos);
    return out;
}

RequestsApi::RequestsApi(const ReadConfYaml& conf, std::unique_ptr<HttpTransport> transport)
    : transport_(std::move(transport)) {
    // Held in a local because items() only refers to the Json it is called on, which must outlive
    // the loop.
    const Json headers = conf.get("headers");
    if (!headers.is_object()) throw std::runtime_error("the service profile's 'headers' is not a map");
    for (const auto& [name, value] : headers.items()) headers_.emplace_back(name, header_value(value));
    times_ = conf_int(conf.get("requests", "retry_times"), "retry_times");
    timeout_ = conf_number(conf.get("requests", "timeout"), "timeout");
}

// The leading "::" selects the free function; without it this member would call itself without
// end.
std::string RequestsApi::decode_auth(const std::string& auth) { return ::decode_auth(auth); }

// One GET is the side-by-side machinery with a single request: one place for attempts and checks.
Json RequestsApi::requests_get(const std::string& address) {
    start_get(address);
    // next_get() hands out whichever GET completes next, so no other ticket may be under way here.
    GetResult got = next_get();
    if (got.failure) std::rethrow_exception(got.failure);
    return parse_answer(got.body, address);
}

std::string RequestsApi::checked_body(HttpResponse& response, const std::string& address) const {
    if (!is_valid_utf8(response.body))
        throw std::runtime_error("the answer of " + mask_address(address) + " is not UTF-8 text");
    // The body is moved out, so the caller must not read response.body afterwards.
    return std::move(response.body);
}

std::string RequestsApi::get_failure(const HttpResponse& response, const std::string& address) const {
    return "request " + mask_address(address) + " failed: status code: " + std::to_string(response.status) +
           ": reason: " + response.reason;
}

size_t RequestsApi::start_get(const std::string& address) {
    if (times_ < 1) throw std::runtime_error("retry_times is below 1: no request was sent");
    const size_t ticket = next_ticket_++;
    // Recorded before the submit because next_get() looks the ticket up; the 1 counts the submit
    // below.
    pending_[ticket] = PendingGet{address, 1};
    transport_->submit(ticket, HttpRequest{"GET", address, headers_, "", false, timeout_});
    return ticket;
}

RequestsApi::GetResult RequestsApi::next_get() {
    while (true) {
        Completion done = transport_->wait();
        PendingGet& pending = pending_.at(done.id);
        GetResult result{done.id, "", done.failure};
        // Only a refused status is repeated; a transport failure ends the GET at once. With times_
        // at 3, attempts goes 1, 2, 3 and the third refusal falls through to the error.
        if (!result.failure && !is_success(done.response.status) && pending.attempts < times_) {
            ++pending.attempts;
            transport_->submit(done.id, HttpRequest{"GET", pending.address, headers_, "", false, timeout_});
            continue;
        }
        try {
            if (!result.failure && !is_success(done.response.status))
                throw BaseCustomException(get_failure(done.response, pending.address));
            if (!result.failure) result.body = checked_body(done.response, pending.address);
        } catch (...) {
            // Kept in the result instead of thrown, so the caller still learns which ticket
            // failed.
            result.failure = std::current_exception();
        }
        // Erased last, since pending refers into this entry and the messages above use its
        // address.
        pending_.erase(done.id);
        return result;
    }
}

// Both sides are emptied together: a completion left behind without its pending entry would make
// at() throw in next_get().
void RequestsApi::abandon_gets() {
    transport_->abandon();
    pending_.clear();
}

void HttpTransport::submit(size_t id, const HttpRequest& request) {
    Completion done{id, {}, nullptr};
    try {
        done.response = send(request);
    } catch (...) {
        // A failed send becomes a queued completion, so it surfaces through wait() like any other
        // outcome.
        done.failure = std::current_exception();
    }
    done_.push_back(std::move(done));
}

Completion HttpTransport::wait() {
    if (done_.empty()) throw std::logic_error("no request is under way");
    Completion done = std::move(done_.front());
    done_.pop_front();
    return done;
}

void HttpTransport::abandon() { done_.clear(); }

Json RequestsApi::parse_answer(const std::string& body, const std::string& address) {
    try {
        return Json::parse(body);
    } catch (const Json::exception&) {  // also a number beyond the range of a double
        throw std::runtime_error("the answer of " + mask_address(address) + " is not JSON");
    }
}

std::string RequestsApi::write_request(const std::string& method, const std::string& address, const Json& data) {
    // This also ensures the loop runs at least once, so the final error reports a received status
    // and not the default 0.
    if (times_ < 1) throw std::runtime_error("retry_times is below 1: no request was sent");
    const std::string body = data.is_string() ? data.get<std::string>() : json_text(data);
    HttpRequest request{method, address, headers_, body, true, timeout_};
    HttpResponse response;
    for (long long attempt = 0; attempt < times_; ++attempt) {
        response = transport_->send(request);
        if (is_success(response.status)) {
            if (!is_valid_utf8(response.body))
                throw std::runtime_error("the answer of " + mask_address(address) + " is not UTF-8 text");
            return response.body;
        }
    }
    std::string lower = method;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    throw BaseCustomException(lower + " " + mask_address(address) + " failed: status code: " +
                              std::to_string(response.status) + ": reason: " + response.reason +
                              ": text: " + response.body);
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
