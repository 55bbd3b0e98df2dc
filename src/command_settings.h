#pragma once

#include <exception>
#include <string>

#include "context.h"
#include "conf_store/service_rules.h"
#include "json/json_text.h"

// The settings every listing and management command reads when it is built. The order of the
// reads decides which missing key is reported: api_url, html_url, headers, retry_times, per_page,
// then the stored token; api_type may be absent and then reads as the empty text.
struct CommandSettings {
    explicit CommandSettings(const Context& ctx);

    std::string api_url;
    Json html_url;
    Json headers;
    long long times = 0;
    long long per_page = 0;
    std::string auth;  // the token as stored (base64)
    std::string api_type;
    // What differs between the services, by the API type read here.
    const ServiceRules& rules() const { return *rules_; }

    // The stored token as text, decoded once when the command is built and handed to the request
    // layer then. A stored token that cannot be decoded ends the command where it is first needed,
    // as its first request would: a command that fails earlier reports that failure.
    const std::string& stored_token() const {
        if (token_failure_) std::rethrow_exception(token_failure_);
        return token_;
    }

private:
    const ServiceRules* rules_ = nullptr;
    std::string token_;
    std::exception_ptr token_failure_;
};
