/*
 * Runs exchanges one at a time behind the side-by-side interface: `submit` blocks until its
 * exchange ends and queues the outcome, and `wait` hands outcomes out in order of submission.
 */
#include "api/transport.h"

#include <thread>
#include <utility>

void HttpTransport::submit(size_t id, const HttpRequest& request) {
    std::this_thread::sleep_until(request.not_before);
    Completion done{id, {}, nullptr};
    try {
        done.response = send(request);
    } catch (...) {
        // Kept for the caller of `wait`, instead of leaving `submit`.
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
