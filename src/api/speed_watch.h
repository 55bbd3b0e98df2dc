#pragma once

#include <chrono>
#include <optional>

// The time-out of one exchange: it has failed when nothing at all moved for `timeout` seconds
// (silent), or when its answer came slower than kLeastSpeed for `timeout` seconds on end (slow: a
// service that drips its answer or its header lines a byte at a time, or that keeps the connection
// busy with bytes that carry none of the answer, such as chunk extensions or HTTP/2 PING frames).
class SpeedWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kLeastSpeed = 1024;  // bytes a second
    enum class Verdict { fine, silent, slow };

    // What an exchange has moved so far.
    struct Counts {
        unsigned long long moved = 0;     // all bytes sent and received, those of the connection included
        unsigned long long received = 0;  // those received
        // The bytes that reached the answer's header and body, and the request's body sent: the
        // only ones that count as progress.
        unsigned long long answer = 0;
    };

    // A time-out that is not above 0 watches nothing.
    SpeedWatch(double timeout, Clock::time_point start);

    // Call it at least once a second. A slow exchange that received nothing in all that time is
    // silent.
    Verdict check(Clock::time_point now, const Counts& counts);
    // Seconds from `now` until check could give another verdict.
    double seconds_to_next(Clock::time_point now) const;

private:
    double timeout_;
    double span_;  // the speed is judged over spans of this many seconds
    Clock::time_point last_activity_;
    Clock::time_point last_received_;
    Clock::time_point span_start_;
    Counts counts_;
    unsigned long long span_answer_ = 0;
    std::optional<Clock::time_point> slow_since_;
};
