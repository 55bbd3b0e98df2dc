#include "config/config.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "conf_store/keyring.h"
#include "conf_store/service_rules.h"
#include "conf_store/stored_tokens.h"
#include "constants/vocabulary.h"
#include "exception.h"
#include "terminal/echo_off.h"
#include "text/base64.h"

namespace {

// The API type the configuration holds, or the default when it holds none. The environment's type
// is for one run and is not stored.
std::string stored_api_type(const ReadConfYaml& user_conf) {
    const Json& conf = user_conf.conf();
    if (conf.is_object() && conf.contains("api_type") && conf.at("api_type").is_string())
        return conf.at("api_type").get<std::string>();
    return api_type_names().front();
}

// The longest token line taken from standard input, its line end not counted.
constexpr size_t kLongestTokenLine = 64 * 1024;

// "-token -" reads the token from the first line of standard input, which keeps it out of the
// shell's history and the process list. The line is read with a bound: an endless stream without
// a line end must not fill memory.
std::string token_from_stdin() {
    std::string line;
    std::streambuf* in = std::cin.rdbuf();
    for (int c = in->sbumpc(); c != std::char_traits<char>::eof() && c != '\n'; c = in->sbumpc()) {
        // One more for a carriage return before the line feed.
        if (line.size() > kLongestTokenLine) throw BaseCustomException("the token on standard input is longer than 64 KiB");
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kLongestTokenLine) throw BaseCustomException("the token on standard input is longer than 64 KiB");
    if (line.empty()) throw BaseCustomException("no token on standard input");
    return line;
}

// On a terminal the token is asked for, and not shown as it is typed. The prompt comes once echo
// is off: what is typed after it cannot be shown.
std::string token_typed_or_from_stdin(const std::string& api_type, const Output& output) {
    EchoOff hidden;
    if (hidden.active()) output.err("vantle: access token for " + api_type + " (typing is not shown): ");
    return token_from_stdin();
}

KeyringAnswer no_keyring() { return {KeyringAnswer::State::unavailable, "", "this run has none"}; }

}  // namespace

Config::Config(const ConfigOptions& options, Context& ctx)
    : token(options.token),
      api_type(options.api_type ? *options.api_type : stored_api_type(ctx.user_conf)),
      storage(options.storage),
      api_type_given_(options.api_type.has_value()),
      ctx_(ctx) {}

void Config::run() {
    if (ctx_.user_folder_untrusted) std::rethrow_exception(ctx_.user_folder_untrusted);
    if (!token && !api_type_given_)
        throw BaseCustomException("config needs -token to store a token, or -api-type to switch to a stored one");
    const Json& conf = ctx_.user_conf.conf();
    if (!conf.is_object())
        throw std::runtime_error("cannot store the token: " + ctx_.user_conf.config_path().string() +
                                 " does not hold a map at its top level; the file was left unchanged");
    Json updated = conf;
    if (!token) {
        _switch(updated);
        return;
    }
    const std::string text = *token == "-" ? token_typed_or_from_stdin(api_type, ctx_.output) : *token;
    const ServiceRules& rules = rules_for(api_type);
    if (rules.token_form != nullptr && !rules.token_form(text)) throw BaseCustomException("bad token format");
    const std::optional<std::string> fell_back = _store(text, updated);
    _write(std::move(updated));
    // Scripts read nothing when the token went where it was meant to; a person is told where. A token
    // that went to the file for want of a keyring is said on standard error, terminal or not.
    if (fell_back) {
        ctx_.output.err("vantle: " + *fell_back + "; the " + api_type + " token is stored in " + _file() + "\n");
    } else {
        ctx_.output.tell("vantle: the " + api_type + " token is stored in " +
                         (updated_in_keyring_ ? std::string("the keyring") : _file()) + "\n");
    }
}

std::string Config::_file() const { return Output::shown(ctx_.user_conf.config_path().string()); }

std::optional<std::string> Config::_store(const std::string& text, Json& updated) {
    const Keyring* keyring = ctx_.account.keyring();
    if (storage == TokenStorage::FILE) {
        // The file holds the token from now on; a copy in the keyring would outlive it.
        if (keyring != nullptr) (void)keyring->clear(api_type);
        make_current(updated, api_type, base64_encode(text));
        return std::nullopt;
    }
    const KeyringAnswer stored = keyring != nullptr ? keyring->store(api_type, text) : no_keyring();
    if (stored.state == KeyringAnswer::State::done) {
        make_current(updated, api_type);
        updated.erase("token");
        updated_in_keyring_ = true;
        return std::nullopt;
    }
    if (storage == TokenStorage::KEYRING)
        throw BaseCustomException("the token is not stored: " + Output::shown(stored.reason()) +
                                  " (-storage file keeps it in " + _file() + ")");
    make_current(updated, api_type, base64_encode(text));
    return stored.state == KeyringAnswer::State::timed_out ? stored.reason() : "no keyring answered";
}

void Config::_switch(Json& updated) const {
    const Keyring* keyring = ctx_.account.keyring();
    if (!holds_token(updated, api_type) &&
        (keyring == nullptr || keyring->lookup(api_type).state != KeyringAnswer::State::done))
        throw BaseCustomException("no " + api_type + " token is stored: store one with `vantle config -token - -api-type " +
                                  api_type + "`");
    make_current(updated, api_type);
    _write(std::move(updated));
    ctx_.output.tell("vantle: the API type is now " + api_type + "\n");
}

void Config::_write(Json updated) const {
    Json& conf = ctx_.user_conf.conf();
    std::swap(conf, updated);
    try {
        ctx_.user_conf.write_yaml();
    } catch (...) {
        std::swap(conf, updated);
        throw;
    }
}
