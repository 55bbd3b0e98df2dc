#pragma once

#include <string>

// What a run takes from its environment in place of the user configuration: `VANTLE_TOKEN` (the
// token in clear) and `VANTLE_API_TYPE` ("gitee" or "gitcode"). An unset or empty variable is the
// empty text, and the stored setting stands.
struct EnvironmentSettings {
    std::string token;
    std::string api_type;
};

inline constexpr const char* kTokenVariable = "VANTLE_TOKEN";
inline constexpr const char* kApiTypeVariable = "VANTLE_API_TYPE";

// Reads both variables; an API type other than "gitee" or "gitcode" is refused
// (std::runtime_error), so that a misspelt one never sends the token to the other service.
EnvironmentSettings read_environment();
