#pragma once

#include <chrono>
#include <optional>

// The time-out of one exchange: it has failed when nothing at all moved for `timeout` seconds
// (silent), or when data moved slower than kLeastSpeed for `timeout` seconds on end (slow: a
// service that drips its answer, or its header lines, a byte at a time).
class SpeedWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kLeastSpeed = 1024;  // bytes a second
    enum class Verdict { fine, silent, slow };

    // A time-out that is not above 0 watches nothing.
    SpeedWatch(double timeout, Clock::time_point start);

    // `moved`: all bytes sent and received so far; `received`: those received. Call it at least
    // once a second. A slow exchange that received nothing in all that time is silent.
    Verdict check(Clock::time_point now, unsigned long long moved, unsigned long long received);
    // Seconds from `now` until check could give another verdict.
    double seconds_to_next(Clock::time_point now) const;

private:
    double timeout_;
    double span_;  // the speed is judged over spans of this many seconds
    Clock::time_point last_activity_;
    Clock::time_point last_received_;
    Clock::time_point span_start_;
    unsigned long long moved_ = 0;
    unsigned long long received_ = 0;
    unsigned long long span_moved_ = 0;
    std::optional<Clock::time_point> slow_since_;
};
