#include "exception.h"

namespace {
constexpr std::string_view kPrefix = "Abnormal exit, error: ";
}  // namespace

std::string with_prefix(std::string_view prefix, const std::string& message) {
    // The test leaves the blank out, so that a message carrying the prefix never gets it twice.
    const std::string_view test = prefix.ends_with(' ') ? prefix.substr(0, prefix.size() - 1) : prefix;
    return message.starts_with(test) ? message : std::string(prefix) + message;
}

BaseCustomException::BaseCustomException(std::string msg, FailureKind kind_)
    : message(std::move(msg)), kind(kind_), display_(with_prefix(kPrefix, message)) {}

std::string BaseCustomException::display_text() const { return display_; }

const char* BaseCustomException::what() const noexcept { return display_.c_str(); }
