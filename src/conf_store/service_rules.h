#pragma once

#include <string>
#include <string_view>
#include <vector>

// Everything that differs between the services vantle speaks to, one object per API type. Adding a
// service type means a rules object in service_rules.cpp and its service profile; every other place
// asks the rules of the run's type.

// Where a write carries the token.
enum class TokenPlace { query, body };

struct ServiceRules {
    std::string_view name;     // the API type, as `status` names it
    std::string_view profile;  // the service profile's file name
    TokenPlace write_token;    // where fork and the pull request writes carry the token
    // The words of an issue's state that `issue -close` and `issue -open` send.
    std::string_view close_state;
    std::string_view open_state;
    std::string_view sort_suffix;  // added to `show issue`'s sort word ("created" becomes "created_at")
    // Whether `config` stores `token` for this type; every token when null.
    bool (*token_form)(std::string_view token);
    // The ref the service keeps a pull request's head under in its base repository, "{}" for the
    // number: fetched when the head repository is gone.
    std::string_view pull_head_ref;
};

// The rules of `api_type`: only the exact text "gitee" is gitee; every other text, the empty one
// included, is gitcode.
const ServiceRules& rules_for(std::string_view api_type);
// The names of every service type, the default first: the choices of `config -api-type`.
std::vector<std::string> api_type_names();
// Whether `api_type` names a service type (the environment's API type must).
bool is_api_type(std::string_view api_type);
