/*
 * Finds and rearranges the tokens kept in the configuration map. A type passed in is first turned
 * into the name that rules_for gives for it, so keys are built and compared by that name.
 * token_key and holds_token locate a token; make_current moves the entries and then records the
 * new type.
 */
#include "conf_store/stored_tokens.h"

#include "conf_store/service_rules.h"

namespace {

constexpr const char* kToken = "token";
constexpr const char* kApiType = "api_type";

std::string own_key(std::string_view api_type) { return std::string(api_type) + "_" + kToken; }

}  // namespace

std::string current_type(const Json& conf) {
    const bool stored = conf.is_object() && conf.contains(kApiType) && conf.at(kApiType).is_string();
    return std::string(rules_for(stored ? conf.at(kApiType).get<std::string>() : "").name);
}

std::string token_key(const Json& conf, std::string_view api_type) {
    const std::string type(rules_for(api_type).name);
    return type == current_type(conf) ? kToken : own_key(type);
}

bool holds_token(const Json& conf, std::string_view api_type) {
    return conf.is_object() && conf.contains(token_key(conf, api_type));
}

void make_current(Json& conf, std::string_view api_type, const std::optional<std::string>& token) {
    const std::string before = current_type(conf);
    const std::string after(rules_for(api_type).name);
    const std::string mine = own_key(after);
    std::optional<Json> replacement;
    if (token) replacement = *token;
    if (before == after) {
        if (!replacement && conf.contains(kToken)) replacement = conf.at(kToken);
    } else {
        // Going from type a to b, "token" moves to "a_token" and "b_token" to "token". With no
        // "b_token" and no token given, "token" is erased, or b would inherit the token of a.
        if (conf.contains(kToken)) conf[own_key(before)] = conf.at(kToken);
        if (!replacement && conf.contains(mine)) replacement = conf.at(mine);
    }
    conf.erase(mine);
    if (replacement) {
        conf[kToken] = std::move(*replacement);
    } else {
        conf.erase(kToken);
    }
    conf[kApiType] = std::string(api_type);
}
