#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "conf_store/environment.h"
#include "conf_store/read_conf_yaml.h"
#include "conf_store/service_rules.h"

// Who a run acts as, resolved once at start-up: the API type (the environment's, else the stored
// one) and where the token comes from (the environment, else the user configuration). Everything
// that branches on the type or needs the token asks this; nothing else reads either setting.
// The stored (base64) token back to its text.
std::string decode_auth(std::string_view auth);

class Account {
public:
    enum class TokenSource { environment, file, none };

    Account(const ReadConfYaml& user_conf, const EnvironmentSettings& environment);

    // The API type as given ("" when neither the environment nor the file names one).
    const std::string& api_type() const { return api_type_; }
    const ServiceRules& rules() const { return *rules_; }

    TokenSource token_source() const { return source_; }
    // The user configuration file, where a stored token lies.
    const std::filesystem::path& token_file() const { return file_; }

    // Ends the run with the configuration failure when there is no token at all; a token that is
    // there but unusable ends it only where the token is first needed (`token`).
    void require_token() const;
    // The token as text; throws what keeps it from being had.
    const std::string& token() const;

private:
    std::string api_type_;
    const ServiceRules* rules_ = nullptr;
    TokenSource source_ = TokenSource::none;
    std::filesystem::path file_;
    std::string token_;
    std::exception_ptr missing_;   // no token anywhere
    std::exception_ptr unusable_;  // a stored token that does not decode
};
