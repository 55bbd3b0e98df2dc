#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "exception.h"
#include "failure.h"

// The prefix goes before the bare message once: a message that already begins with it, its last
// blank aside, is written as it is; a failure without a message writes no line.
TEST(FailureLine, PrefixRule) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bad token format", "Abnormal exit, error: bad token format"},
        {"Abnormal exit, error: x", "Abnormal exit, error: x"},
        {"Abnormal exit, error:x", "Abnormal exit, error:x"},
        {"Abnormal exit, error:", "Abnormal exit, error:"},
        {"abnormal exit, error: x", "Abnormal exit, error: abnormal exit, error: x"},
        {" Abnormal exit, error: x", "Abnormal exit, error:  Abnormal exit, error: x"},
        // Reported where it happened: only the status is left.
        {"", ""},
    };
    for (const auto& [message, line] : cases) {
        const BaseCustomException error(message);
        EXPECT_EQ(error.message, message);
        EXPECT_STREQ(error.what(), message.c_str());
        EXPECT_EQ(failure_line(failure_of(std::make_exception_ptr(error))), line);
    }
    EXPECT_EQ(failure_line({FailureKind::internal, "vantle: error: x"}), "vantle: error: x");
    EXPECT_EQ(failure_line({FailureKind::transport, "x"}), "vantle: error: x");
    EXPECT_EQ(failure_line({FailureKind::rejected_command_line, "x"}), "");
}
