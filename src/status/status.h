#pragma once

#include <string>

#include "context.h"

// `vantle status`: the API type, the service's addresses and where the token comes from; then
// whether the service accepts the token, and as whom, with the answer's round trip, HTTP version
// and rate-limit fields. The token itself is never shown.
class Status {
public:
    explicit Status(Context& ctx);
    void run();

private:
    // "VANTLE_TOKEN" or the configuration file's path; throws when there is no token at all.
    std::string _token_source(std::string& out) const;
    // Asks the service who the token belongs to and adds what its answer says to `out`.
    void _ask_service(const std::string& auth, std::string& out) const;

    Context& ctx_;
    std::string api_type;
    std::string api_url;
    std::string html_url;
};
