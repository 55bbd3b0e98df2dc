#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "api/curl_exchange.h"
#include "api/origin.h"
#include "api/requests_api.h"
#include "api/token.h"

namespace {

// All exchanges of a run go through one multi handle, whose connection cache keeps connections
// (and their TLS sessions) open from one request to the next and lets requests run side by side.
class CurlTransport : public HttpTransport {
public:
    explicit CurlTransport(std::unique_ptr<ProtocolMemory> memory) : memory_(std::move(memory)) {}
    ~CurlTransport() override { abandon(); }

    HttpResponse send(const HttpRequest& request) override {
        submit(kSendId, request);
        Completion done = wait();
        if (done.failure) std::rethrow_exception(done.failure);
        return std::move(done.response);
    }

    void submit(size_t id, const HttpRequest& request) override {
        if (!multi_) {
            // Answers are kept until the listing is written, page after page: the heap grows in
            // large steps instead of being grown and trimmed again around every answer, which
            // costs fresh page faults each time.
            mallopt(M_TOP_PAD, 64 << 20);
            multi_.reset(curl().multi_init());
            if (!multi_) throw TransportError("libcurl cannot create a transfer");
            curl().multi_setopt(multi_.get(), CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
            // A second connection to the service resumes the first one's TLS session.
            share_.reset(curl().share_init());
            if (share_) {
                curl().share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
                curl().share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            }
        }
        std::unique_ptr<Exchange> exchange = prepare(id, request, share_.get(), may_wait(request));
        if (request.not_before > Clock::now()) {
            delayed_.push_back(std::move(exchange));
            return;
        }
        CURL* handle = exchange->handle.get();
        start(std::move(exchange));
        // The request goes out now, not at the next wait: it travels, and the service answers,
        // while the caller reads the answers it already has. On a kept connection a new transfer
        // takes the connection at one turn of libcurl and writes its request at a later one; a
        // new connection is only begun here.
        for (int turn = 0; turn < kTurnsToSend; ++turn) {
            perform();
            long sent = 0;
            if (curl().easy_getinfo(handle, CURLINFO_REQUEST_SIZE, &sent) != CURLE_OK || sent > 0) break;
        }
    }

    Completion wait() override {
        if (done_.empty() && running_.empty() && delayed_.empty()) throw std::logic_error("no request is under way");
        // Requests submitted since the last turn go out now, even when an answer is waiting
        // already: over HTTP/2 they may still lie in the connection's buffer.
        if (!done_.empty() && !running_.empty()) perform();
        while (done_.empty()) step();
        Completion done = std::move(done_.front());
        done_.pop_front();
        return done;
    }

    bool multiplexing() const override { return multiplexing_; }

    // A read waits for the connection under way until the service is known to answer in HTTP/1.1,
    // in this run or the last: then waiting would only line up the handshakes of the connections
    // the reads need.
    bool may_wait(const HttpRequest& request) const {
        if (answered_) return multiplexing_;
        if (!memory_) return true;
        const std::string origin = https_origin_key(request.url);
        return origin.empty() || !memory_->only_http1(origin);
    }

    void abandon() override {
        for (auto& [handle, exchange] : running_) curl().multi_remove_handle(multi_.get(), handle);
        running_.clear();
        delayed_.clear();
        done_.clear();
    }

private:
    static constexpr size_t kSendId = static_cast<size_t>(-1);
    static constexpr int kTurnsToSend = 4;

    void start(std::unique_ptr<Exchange> exchange) {
        exchange->watch = SpeedWatch(exchange->request.timeout, Clock::now());
        if (curl().multi_add_handle(multi_.get(), exchange->handle.get()) != CURLM_OK)
            throw TransportError("libcurl cannot start a transfer");
        CURL* handle = exchange->handle.get();
        running_[handle] = std::move(exchange);
    }

    void start_due() {
        const Clock::time_point now = Clock::now();
        for (auto it = delayed_.begin(); it != delayed_.end();) {
            if ((*it)->request.not_before > now) {
                ++it;
                continue;
            }
            std::unique_ptr<Exchange> exchange = std::move(*it);
            it = delayed_.erase(it);
            start(std::move(exchange));
        }
    }

    // Moves every transfer on as far as it goes without waiting; what ended is collected by step.
    void perform() {
        int still_running = 0;
        if (curl().multi_perform(multi_.get(), &still_running) != CURLM_OK)
            throw TransportError("libcurl cannot run the transfers");
    }

    // Moves every transfer on; collects those that ended, and ends those that stalled.
    void step() {
        start_due();
        perform();
        int left = 0;
        while (CURLMsg* message = curl().multi_info_read(multi_.get(), &left))
            if (message->msg == CURLMSG_DONE) end(message->easy_handle, message->data.result);
        end_stalled();
        if (done_.empty() && (!running_.empty() || !delayed_.empty()))
            curl().multi_poll(multi_.get(), nullptr, 0, poll_ms(), nullptr);
    }

    void end(CURL* handle, CURLcode code) {
        const auto it = running_.find(handle);
        if (it == running_.end()) return;
        curl().multi_remove_handle(multi_.get(), handle);
        std::unique_ptr<Exchange> exchange = std::move(it->second);
        running_.erase(it);
        if (code == CURLE_OK && !exchange->request.is_write() && follow(*exchange)) return;
        if (code == CURLE_OK) {
            multiplexing_ = went_multiplexed(*exchange);
            answered_ = true;
            if (memory_) memory_->learned(https_origin_key(exchange->request.url), multiplexing_);
        }
        done_.push_back(finish(*exchange, code));
    }

    // A read's redirect within its origin is followed, at most kMostRedirects times; any other
    // ends the exchange. False when the answer is no redirect to follow.
    bool follow(Exchange& exchange) {
        long status = 0;
        curl().easy_getinfo(exchange.handle.get(), CURLINFO_RESPONSE_CODE, &status);
        if (!is_redirect(status)) return false;
        const std::string target = redirect_target(exchange.handle.get());
        if (target.empty()) return false;
        const std::string shown = hide_token(target, exchange.request.token, Holding::address);
        Completion refused{exchange.id, {}, nullptr};
        if (!may_follow(exchange.request.url, target)) {
            refused.failure = std::make_exception_ptr(
                exchange_failure(exchange, "refused to follow a redirect to another site: " + shown));
        } else if (exchange.redirects >= kMostRedirects) {
            refused.failure = std::make_exception_ptr(exchange_failure(
                exchange, "more than " + std::to_string(kMostRedirects) + " redirects, the last to " + shown));
        } else {
            HttpRequest request = exchange.request;
            request.url = target;
            request.not_before = {};
            std::unique_ptr<Exchange> next = prepare(exchange.id, request, share_.get(), may_wait(request));
            next->first_url = exchange.first_url;
            next->redirects = exchange.redirects + 1;
            start(std::move(next));
            return true;
        }
        done_.push_back(std::move(refused));
        return true;
    }

    // The low-speed rule, watched here: libcurl's own check works in whole seconds, averages over
    // several of them and cannot tell silence from a slow trickle.
    void end_stalled() {
        const Clock::time_point now = Clock::now();
        std::vector<CURL*> stalled;
        std::map<std::string, int> on_connection;
        for (const auto& [handle, exchange] : running_)
            if (!exchange->transfer.connection.empty()) ++on_connection[exchange->transfer.connection];
        for (const auto& [handle, exchange] : running_) {
            const std::string& connection = exchange->transfer.connection;
            count_bytes(*exchange, connection.empty() || on_connection[connection] == 1);
            const SpeedWatch::Verdict verdict = exchange->watch.check(now, exchange->counts);
            if (verdict == SpeedWatch::Verdict::fine) continue;
            exchange->transfer.ending = verdict == SpeedWatch::Verdict::silent ? Ending::silent : Ending::slow;
            stalled.push_back(handle);
        }
        for (CURL* handle : stalled) end(handle, CURLE_OPERATION_TIMEDOUT);
    }

    int poll_ms() const {
        const Clock::time_point now = Clock::now();
        double left = 1;
        for (const auto& [handle, exchange] : running_) left = std::min(left, exchange->watch.seconds_to_next(now));
        for (const auto& exchange : delayed_)
            left = std::min(left, std::chrono::duration<double>(exchange->request.not_before - now).count());
        return std::clamp(static_cast<int>(std::ceil(left * 1000)), 1, 1000);
    }

    std::unique_ptr<ProtocolMemory> memory_;
    Share share_;  // outlives the handles and connections that use it
    Multi multi_;
    bool multiplexing_ = false;
    bool answered_ = false;
    std::map<CURL*, std::unique_ptr<Exchange>> running_;
    std::vector<std::unique_ptr<Exchange>> delayed_;
    std::deque<Completion> done_;
};

}  // namespace

std::unique_ptr<HttpTransport> make_curl_transport(std::unique_ptr<ProtocolMemory> memory) {
    return std::make_unique<CurlTransport>(std::move(memory));
}
