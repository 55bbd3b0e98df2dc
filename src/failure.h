#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "exception.h"

// The one table of how a failure ends the program: per kind, what the entry point writes before
// the message, the exit status, and whether `show pr` carries on past it.
struct FailureRow {
    FailureKind kind;
    std::string_view name;
    // Written before the message, unless the message already begins with it (its last blank
    // aside). Empty for a rejected command line: the parser writes its usage and reason itself.
    std::string_view prefix;
    int status;
    // `show pr` writes the bare message and goes on with the next repository.
    bool pull_request_listing_goes_on;
};

const FailureRow& failure_row(FailureKind kind);

// A failure as the table sees it: its kind and its bare message.
struct Failure {
    FailureKind kind;
    std::string message;
};

// The failure that `error` holds. The kind comes with a BaseCustomException; of the other types,
// a TransportError is a transport failure, an UnreadableAnswer an unreadable answer, a parser's
// ending a rejected command line, and anything else internal.
Failure failure_of(const std::exception_ptr& error);

// The line the entry point writes for `failure` (no line end; empty when the parser wrote it, or
// when the failure has no message, having been reported where it happened).
std::string failure_line(const Failure& failure);
