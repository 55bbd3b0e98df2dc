#include <gtest/gtest.h>

#include "exception.h"

TEST(BaseCustomException, PrefixRule) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bad token format", "Abnormal exit, error: bad token format"},
        {"Abnormal exit, error: x", "Abnormal exit, error: x"},
        {"Abnormal exit, error:x", "Abnormal exit, error:x"},
        {"Abnormal exit, error:", "Abnormal exit, error:"},
        {"abnormal exit, error: x", "Abnormal exit, error: abnormal exit, error: x"},
        {" Abnormal exit, error: x", "Abnormal exit, error:  Abnormal exit, error: x"},
        {"", "Abnormal exit, error: "},
    };
    for (const auto& [message, display] : cases) {
        const BaseCustomException error(message);
        EXPECT_EQ(error.message, message);
        EXPECT_EQ(error.display_text(), display);
        EXPECT_STREQ(error.what(), display.c_str());
    }
}
