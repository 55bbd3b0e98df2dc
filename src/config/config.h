#pragma once

#include <string>

#include "context.h"

// `vantle config`: stores the access token (base64) and the API type in the user configuration.
// The token "-" stands for the first line of standard input.
class Config {
public:
    Config(std::string token, std::string api_type, Context& ctx);
    void run();

    std::string token;
    std::string api_type;

private:
    Context& ctx_;
};
