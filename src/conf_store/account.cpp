/*
 * Settles which API type and token a run uses, keeping failures as stored exceptions instead of
 * throwing them at once. The constructor takes the environment's token or reads the file. The
 * keyring is left pending until an accessor calls _resolve. missing_ means there is no token to
 * use and unusable_ means there is one that cannot be used; require_token throws the first, and
 * token throws either.
 */
#include "conf_store/account.h"

#include <stdexcept>

#include "conf_store/conf_values.h"
#include "conf_store/stored_tokens.h"
#include "exception.h"
#include "text/base64.h"
#include "text/utf8.h"

namespace {

// The stored API type; one that cannot be read is none, as the profile's choice takes it.
std::string stored_api_type(const ReadConfYaml& user_conf) {
    try {
        const Json type = user_conf.get("api_type", "", "", false);
        return type.is_string() ? type.get<std::string>() : "";
    } catch (const std::exception&) {
        return "";
    }
}

// Tests only that the key is there, whatever its value, while stored_api_type also gives "" for a
// value that is not text.
bool api_type_stored(const ReadConfYaml& user_conf) {
    const Json& stored = user_conf.conf();
    return stored.is_object() && stored.contains("api_type");
}

std::string store_hint(std::string_view type) {
    return "store one with `vantle config -token - -api-type " + std::string(type) + "`";
}

}  // namespace

std::string decode_auth(std::string_view auth) {
    std::string token = base64_decode(auth);
    if (!is_valid_utf8(token)) throw std::runtime_error("the stored token is not UTF-8 text");
    return token;
}

// The initialisers run in the order the members are declared, and rules_ is looked up from
// api_type_, so api_type_ must stay declared before it.
Account::Account(const ReadConfYaml& user_conf, const EnvironmentSettings& environment, const Keyring* keyring)
    : api_type_(environment.api_type.empty() ? stored_api_type(user_conf) : environment.api_type),
      rules_(&rules_for(api_type_)),
      keyring_(keyring),
      file_(user_conf.config_path()) {
    if (environment.token.empty()) {
        _read_file(user_conf);
        return;
    }
    // The environment's token is plain text and skips decode_auth; only its UTF-8 form is checked.
    // The file is not read for a token then, and keyring_pending_ stays false.
    source_ = TokenSource::environment;
    token_ = environment.token;
    if (!is_valid_utf8(token_))
        unusable_ = std::make_exception_ptr(std::runtime_error(std::string(kTokenVariable) + " is not UTF-8 text"));
    // A token with no word of its service would go to whichever service the default names:
    // a gitee token to gitcode's servers.
    if (environment.api_type.empty() && !api_type_stored(user_conf))
        missing_ = std::make_exception_ptr(BaseCustomException(
            std::string(kTokenVariable) + " is set but no API type is: set " + kApiTypeVariable + " to gitee or gitcode",
            FailureKind::configuration));
}

void Account::_read_file(const ReadConfYaml& user_conf) {
    const std::string type(rules_->name);
    const std::string key = token_key(user_conf.conf(), type);
    std::string stored;
    try {
        // The plain `token` key skips this check, so its absence is reported by the read below; a
        // key of another type gets a message that names the type and how to store its token.
        if (key != "token" && !holds_token(user_conf.conf(), type))
            throw BaseCustomException("no " + type + " token is stored (" + kApiTypeVariable + " names " + type +
                                          "): " + store_hint(type),
                                      FailureKind::configuration);
        stored = conf_text(user_conf.get(key), key);
    } catch (...) {
        // Kept rather than thrown, because the keyring may still supply the token and a run that
        // needs none must not fail here.
        missing_ = std::current_exception();
        // A type whose token is in no file may have it in the keyring; a token of the wrong form
        // in the file stays the failure.
        keyring_pending_ = keyring_ != nullptr && !holds_token(user_conf.conf(), type);
        return;
    }
    source_ = stored.empty() ? TokenSource::none : TokenSource::file;
    try {
        token_ = decode_auth(stored);
    } catch (...) {
        // The source stays `file` when decoding fails: a token is there, so require_token passes
        // and only token() throws.
        token_.clear();
        unusable_ = std::current_exception();
    }
}

void Account::_resolve() const {
    if (!keyring_pending_) return;
    // Cleared before the lookup, so the keyring is asked at most once, even if the lookup throws.
    keyring_pending_ = false;
    const KeyringAnswer answer = keyring_->lookup(rules_->name);
    keyring_answer_ = answer.state;
    // Without a token from the keyring, the failure kept from reading the file stands; only a
    // timeout replaces it, since the token might have been there.
    if (answer.state != KeyringAnswer::State::done) {
        if (answer.state == KeyringAnswer::State::timed_out)
            missing_ = std::make_exception_ptr(BaseCustomException(
                "no " + std::string(rules_->name) + " token in " + file_.string() + ", and " + answer.reason(),
                FailureKind::configuration));
        return;
    }
    // The keyring's token makes the file's failure void; left set, it would still be thrown by
    // require_token.
    missing_ = nullptr;
    source_ = TokenSource::keyring;
    token_ = answer.token;
    if (!is_valid_utf8(token_))
        unusable_ = std::make_exception_ptr(std::runtime_error("the token in the keyring is not UTF-8 text"));
}

Account::TokenSource Account::token_source() const {
    _resolve();
    return source_;
}

void Account::require_token() const {
    _resolve();
    if (missing_) std::rethrow_exception(missing_);
}

const std::string& Account::token() const {
    require_token();
    if (unusable_) std::rethrow_exception(unusable_);
    return token_;
}
