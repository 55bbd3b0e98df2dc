#pragma once

#include <optional>
#include <string>

#include "command_options.h"
#include "context.h"

// `vantle config`: stores the access token of an API type and makes that type the stored one. The
// token goes to the keyring when one answers (`-storage keyring` insists on it, `-storage file`
// passes it by), else base64-encoded into the user configuration, which keeps a token per type
// (conf_store/stored_tokens). The token "-" stands for the first line of standard input. Without a
// token, `-api-type` switches to the type and the token stored for it. Without an API type the
// stored one stays (the first of api_type_names when none is stored), and the token's form is that
// of the type it is stored under.
class Config {
public:
    Config(const ConfigOptions& options, Context& ctx);
    void run();

    OptionText token;
    std::string api_type;
    OptionText storage;

private:
    // Puts `text` in the keyring or into `updated`; says why when it went to the file for want of a
    // keyring.
    std::optional<std::string> _store(const std::string& text, Json& updated);
    std::string _file() const;
    void _switch(Json& updated) const;
    // Writes `updated` as the user configuration; the held map stays as it was on a failure.
    void _write(Json updated) const;

    bool api_type_given_;
    bool updated_in_keyring_ = false;
    Context& ctx_;
};
