#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "conf_store/environment.h"
#include "conf_store/keyring.h"
#include "conf_store/read_conf_yaml.h"
#include "conf_store/service_rules.h"

// Who a run acts as, resolved once at start-up: the API type (the environment's, else the stored
// one) and where the token of that type comes from: the environment, else the user configuration
// (`token`, or "<type>_token" for a type that is not the stored one), else the keyring. The keyring
// is asked only when the token is first needed, so that a run that needs none never touches it.
// Everything that branches on the type or needs the token asks this; nothing else reads either.
// The stored (base64) token back to its text.
std::string decode_auth(std::string_view auth);

class Account {
public:
    enum class TokenSource { environment, file, keyring, none };

    // `keyring` null: no keyring is asked (a run without one, the tests).
    Account(const ReadConfYaml& user_conf, const EnvironmentSettings& environment, const Keyring* keyring = nullptr);

    // The API type as given ("" when neither the environment nor the file names one).
    const std::string& api_type() const { return api_type_; }
    const ServiceRules& rules() const { return *rules_; }

    // Where the token comes from; asks the keyring when the file holds none.
    TokenSource token_source() const;
    // The user configuration file, where a stored token lies.
    const std::filesystem::path& token_file() const { return file_; }
    // What the keyring answered when it was asked; none when it was not.
    std::optional<KeyringAnswer::State> keyring_answer() const { return keyring_answer_; }
    const Keyring* keyring() const { return keyring_; }

    // Ends the run with the configuration failure when there is no token at all; a token that is
    // there but unusable ends it only where the token is first needed (`token`).
    void require_token() const;
    // The token as text; throws what keeps it from being had.
    const std::string& token() const;

private:
    void _read_file(const ReadConfYaml& user_conf);
    // Asks the keyring once, when the file holds no token of the type.
    void _resolve() const;

    std::string api_type_;
    const ServiceRules* rules_ = nullptr;
    const Keyring* keyring_ = nullptr;
    std::filesystem::path file_;
    mutable bool keyring_pending_ = false;
    mutable TokenSource source_ = TokenSource::none;
    mutable std::string token_;
    mutable std::optional<KeyringAnswer::State> keyring_answer_;
    mutable std::exception_ptr missing_;   // no token anywhere
    mutable std::exception_ptr unusable_;  // a token that does not decode or is not UTF-8 text
};
