#pragma once

#include <exception>
#include <string>

// The one error type of every failure the program detects and reports itself.
class BaseCustomException : public std::exception {
public:
    explicit BaseCustomException(std::string message);

    // The bare message, without the "Abnormal exit, error: " prefix.
    std::string message;

    // The text the entry point writes: the message behind the prefix, unless it already has it.
    std::string display_text() const;
    const char* what() const noexcept override;

private:
    std::string display_;
};
