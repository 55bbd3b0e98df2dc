/*
 * Judges from running byte totals whether an exchange has stalled or crawls. `check` records when
 * bytes last moved and closes a span once enough time has passed, comparing its answer bytes with
 * the least speed. `seconds_to_next` reads the same state without changing it, so a caller can
 * sleep until the next deadline.
 */
#include "api/speed_watch.h"

#include <algorithm>

namespace {

double seconds(SpeedWatch::Clock::duration span) { return std::chrono::duration<double>(span).count(); }

}  // namespace

// A span lasts 1 second, or half the time-out when that is shorter: a time-out of 1 gives spans of
// 0.5.
SpeedWatch::SpeedWatch(double timeout, Clock::time_point start)
    : timeout_(timeout), span_(std::min(1.0, timeout / 2)), last_activity_(start), last_received_(start), span_start_(start) {}

SpeedWatch::Verdict SpeedWatch::check(Clock::time_point now, const Counts& counts) {
    if (counts.moved > counts_.moved) last_activity_ = now;
    if (counts.received > counts_.received) last_received_ = now;
    // The totals never fall, so the unsigned subtraction of `span_answer_` below cannot wrap.
    counts_.moved = std::max(counts_.moved, counts.moved);
    counts_.received = std::max(counts_.received, counts.received);
    counts_.answer = std::max(counts_.answer, counts.answer);
    if (!(timeout_ > 0)) return Verdict::fine;
    if (seconds(now - last_activity_) >= timeout_) return Verdict::silent;
    const double elapsed = seconds(now - span_start_);
    // The bytes needed grow with the real length of the span: 1.5 seconds ask for 1536.
    if (elapsed >= span_) {
        // A span at speed resets the count; a slow one starts it unless it runs already.
        if (static_cast<double>(counts_.answer - span_answer_) >= kLeastSpeed * elapsed) slow_since_.reset();
        else if (!slow_since_) slow_since_ = span_start_;
        span_start_ = now;
        span_answer_ = counts_.answer;
    }
    if (slow_since_ && seconds(now - *slow_since_) >= timeout_)
        return seconds(now - last_received_) >= timeout_ ? Verdict::silent : Verdict::slow;
    return Verdict::fine;
}

double SpeedWatch::seconds_to_next(Clock::time_point now) const {
    if (!(timeout_ > 0)) return 1;
    double left = std::min(timeout_ - seconds(now - last_activity_), span_ - seconds(now - span_start_));
    if (slow_since_) left = std::min(left, timeout_ - seconds(now - *slow_since_));
    return std::max(0.0, left);
}
