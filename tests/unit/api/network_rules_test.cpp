// The rules the transport applies to a service's answers: which redirects a read may follow, how
// long a rate limit asks to wait, and when a transfer has stalled.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "api/origin.h"
#include "api/requests_api.h"
#include "api/retry_after.h"
#include "api/speed_watch.h"

namespace {

// Each row pairs the address being read with the address it is redirected to. A redirect is
// followed within the same scheme, host and port, or from http to https on the same host even
// where the port changes, as from 8080 to 8443; a step down from https to http is refused.
TEST(NetworkRules, AReadFollowsARedirectOnlyWithinItsOrigin) {
    struct Case {
        const char* from;
        const char* to;
        bool follows;
    };
    const std::vector<Case> cases = {
        {"https://gitee.com/api/v5/user", "https://gitee.com/api/v5/users/ann", true},
        {"https://gitee.com/api/v5/user", "https://GITEE.com:443/x", true},
        {"http://gitee.com/api/v5/user", "https://gitee.com/api/v5/user", true},
        {"http://127.0.0.1:8080/a", "https://127.0.0.1:8443/a", true},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b?access_token=x", true},
        {"https://gitee.com/api/v5/user", "http://gitee.com/api/v5/user", false},
        {"https://gitee.com/a", "https://gitee.com.evil.example/a", false},
        {"https://gitee.com/a", "https://evil.example/a", false},
        {"https://gitee.com/a", "https://gitee.com@evil.example/a", false},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8081/a", false},
        {"http://127.0.0.1:8080/a", "http://localhost:8080/a", false},
        {"https://gitee.com/a", "ftp://gitee.com/a", false},
        {"https://gitee.com/a", "https://gitee.com:99999/a", false},
        {"http://[::1]:80/a", "http://[::1]/b", true},
        {"http://[::1]/a", "http://[::2]/a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(may_follow(c.from, c.to), c.follows) << c.from << " -> " << c.to;
}

TEST(NetworkRules, RetryAfterInSecondsOrAsAnHttpDate) {
    // Sun, 06 Nov 1994 08:49:37 GMT
    const std::time_t now = 784111777;
    struct Case {
        const char* value;
        // No value means the header gives no usable wait, which differs from 0, a wait that is
        // already over.
        std::optional<long long> seconds;
    };
    // A date counts from `now`: 09:49:37 is one hour after 08:49:37, so 3600, while a date 30
    // seconds in the past gives 0 and not -30. Twenty nines overflow a `long long` and are capped
    // at 999999999 instead of refused.
    const std::vector<Case> cases = {
        {"120", 120},
        {" 0 ", 0},
        {"3600", 3600},
        {"99999999999999999999", 999999999},
        {"Sun, 06 Nov 1994 09:49:37 GMT", 3600},
        {"Sun, 06 Nov 1994 08:49:07 GMT", 0},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"1.5", std::nullopt},
        {"soon", std::nullopt},
        {"Sun, 06 Nov 1994 09:49:37 CET", std::nullopt},
        {"Sun, 06 Nox 1994 09:49:37 GMT", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(retry_after_seconds(c.value, now), c.seconds) << '"' << c.value << '"';
}

TEST(NetworkRules, ATransferStallsWhenSilentOrSlowerThanAKibibyteASecondForTheWholeTimeOut) {
    using Verdict = SpeedWatch::Verdict;
    struct Case {
        const char* name;
        // In seconds; 0 turns the watch off, so even ten silent seconds stay fine.
        double timeout;
        // Bytes moved by the end of each tenth of a second; the verdict at the last tenth.
        std::vector<unsigned long long> moved;
        Verdict verdict;
        bool receives = true;  // the bytes moved are received ones; else only sent
        bool answers = true;   // the bytes moved reach the answer; else they carry none of it
        // Entry `i` is passed as three running totals: bytes moved, bytes received and bytes of
        // the answer. The two flags zero the later ones, which tells a silent service from one
        // that sends only overhead.
        SpeedWatch::Counts counts(size_t i) const {
            return {moved[i], receives ? moved[i] : 0, answers ? moved[i] : 0};
        }
    };
    // Gives running totals, not amounts per tenth: `steady(3, 1000)` is 1000, 2000, 3000.
    const auto steady = [](int tenths, unsigned long long per_tenth, unsigned long long start = 0) {
        std::vector<unsigned long long> moved;
        for (int i = 1; i <= tenths; ++i) moved.push_back(start + per_tenth * static_cast<unsigned long long>(i));
        return moved;
    };
    std::vector<unsigned long long> a_byte_a_second;
    // Integer division keeps the total at 0 up to tenth 9, then 1 from tenth 10, 2 from 20 and 3
    // at 30: never silent for three seconds, yet far too slow.
    for (int i = 1; i <= 30; ++i) a_byte_a_second.push_back(static_cast<unsigned long long>(i / 10));
    std::vector<unsigned long long> fast_then_stalled = steady(20, 1000);
    // The total reaches 20000 after two seconds, then gains one byte at the start of each of three
    // more seconds, so the slow verdict is due at tenth 50 and no earlier.
    for (int i = 0; i < 30; ++i) fast_then_stalled.push_back(fast_then_stalled.back() + (i % 10 == 0 ? 1 : 0));
    // Data starts at tenth 29, just before the three seconds are up, and the verdict must stay
    // fine through tenth 32.
    std::vector<unsigned long long> silent_then_fast(28, 0);
    for (const auto bytes : steady(4, 1000)) silent_then_fast.push_back(bytes);
    const std::vector<Case> cases = {
        {"silent for the time-out", 3, std::vector<unsigned long long>(30, 0), Verdict::silent},
        {"silent for less", 3, std::vector<unsigned long long>(29, 0), Verdict::fine},
        {"a byte a second for the time-out", 3, a_byte_a_second, Verdict::slow},
        {"10 KiB/s", 3, steady(60, 1024), Verdict::fine},
        {"fast, then slow for the time-out", 3, fast_then_stalled, Verdict::slow},
        {"silent almost to the time-out, then fast", 3, silent_then_fast, Verdict::fine},
        {"no time-out watches nothing", 0, std::vector<unsigned long long>(100, 0), Verdict::fine},
        {"a request sent and nothing received", 3, std::vector<unsigned long long>(30, 200), Verdict::silent, false},
        {"10 KiB/s that carry none of the answer (PING frames, chunk extensions, padding)", 3, steady(30, 1024),
         Verdict::slow, true, false},
        {"10 KiB/s sent that carry none of the answer (the replies to PING frames)", 3, steady(30, 1024),
         Verdict::silent, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SpeedWatch::Clock::time_point start{};
        SpeedWatch watch(c.timeout, start);
        Verdict verdict = Verdict::fine;
        // Time is simulated by passing made-up instants to the watch, so nothing sleeps. Entry 0
        // is the total at 100 ms, hence `i + 1`. Checks before the last must be fine, which pins a
        // stall to the exact tenth: 29 silent tenths pass and the 30th fails.
        for (size_t i = 0; i < c.moved.size(); ++i) {
            verdict = watch.check(start + std::chrono::milliseconds(100 * (i + 1)), c.counts(i));
            if (i + 1 < c.moved.size()) {
                ASSERT_EQ(verdict, Verdict::fine) << "early, at tenth " << i + 1;
            }
        }
        EXPECT_EQ(verdict, c.verdict);
    }
}

}  // namespace
