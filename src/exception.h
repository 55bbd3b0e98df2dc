#pragma once

#include <exception>
#include <string>

// The kinds of failure; failure.h holds the table of how each ends the program.
enum class FailureKind {
    rejected_command_line,  // the parser refuses the words
    refused,                // the program refuses what it is asked (no subcommand, unknown columns, ...)
    configuration,          // a configuration file or setting is missing
    refused_request,        // the service refused every attempt of a request
    rate_limited,           // the service limits the request rate beyond the wait a request sits out
    transport,              // a request could not be completed
    unreadable_answer,      // the service's answer cannot be read
    internal,               // any other failure
};

// The one error type of every failure the program detects and reports itself.
class BaseCustomException : public std::exception {
public:
    explicit BaseCustomException(std::string message, FailureKind kind = FailureKind::refused);

    // The bare message: the failure table (failure.h) gives the prefix the entry point writes
    // before it.
    std::string message;
    FailureKind kind;

    // The bare message.
    const char* what() const noexcept override;
};

// The parser ends the program itself: help and version with 0, a rejected command line with 2.
struct ParserExit {
    int status;
};
