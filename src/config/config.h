#pragma once

#include <string>

#include "command_options.h"
#include "context.h"

// `vantle config`: stores the access token (base64) and the API type in the user configuration.
// The token "-" stands for the first line of standard input. Without an API type the stored one
// stays (the first of api_type_names when none is stored), and the token's form is that of the type
// it is stored under.
class Config {
public:
    Config(std::string token, const OptionText& api_type, Context& ctx);
    void run();

    std::string token;
    std::string api_type;

private:
    Context& ctx_;
};
