#pragma once

#include <exception>
#include <string>

#include "context.h"

// `vantle status`: the API type, the service's addresses and where the token comes from; then
// whether the service accepts the token, and as whom, with the answer's round trip, HTTP version
// and rate-limit fields. The token itself is never shown, whatever the service echoes.
class Status {
public:
    explicit Status(Context& ctx);
    void run();

private:
    // Where the token comes from; ends the run when there is none at all.
    void _token_source(std::string& out) const;
    // Asks the service who the token belongs to and adds what its answer says to `out`.
    void _ask_service(std::string& out) const;
    [[noreturn]] void _fail(const std::string& out, const std::exception_ptr& failure) const;
    // Writes what was found so far, then ends the run with `error`.
    [[noreturn]] void _fail_after(const std::string& out, const std::exception_ptr& error) const;
    // Text as status shows it: the token hidden, controls visible.
    std::string _shown(const std::string& text) const;

    Context& ctx_;
    std::string api_type;
    std::string api_url;
    std::string html_url;
};
