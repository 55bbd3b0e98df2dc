#pragma once

#include <string>

#include "context.h"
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
};
