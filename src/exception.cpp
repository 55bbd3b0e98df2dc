/*
 * Builds the program's own error; what() points into its message member.
 */
#include "exception.h"

#include <utility>

BaseCustomException::BaseCustomException(std::string msg, FailureKind kind_) : message(std::move(msg)), kind(kind_) {}

const char* BaseCustomException::what() const noexcept { return message.c_str(); }
