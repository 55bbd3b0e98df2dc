#include "exception.h"

namespace {
constexpr std::string_view kPrefixTest = "Abnormal exit, error:";
constexpr std::string_view kPrefix = "Abnormal exit, error: ";
}  // namespace

BaseCustomException::BaseCustomException(std::string msg) : message(std::move(msg)) {
    display_ = message.starts_with(kPrefixTest) ? message : std::string(kPrefix) + message;
}

std::string BaseCustomException::display_text() const { return display_; }

const char* BaseCustomException::what() const noexcept { return display_.c_str(); }
