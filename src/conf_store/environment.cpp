/*
 * Reads the token and API type from the environment, refusing an unknown type before any
 * configuration depends on it.
 */
#include "conf_store/environment.h"

#include <cstdlib>
#include <stdexcept>

#include "conf_store/service_rules.h"
#include "constants/vocabulary.h"
#include "text/described.h"

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, which std::string cannot take; unset and empty thus
    // read alike.
    return value == nullptr ? "" : value;
}

}  // namespace

EnvironmentSettings read_environment() {
    EnvironmentSettings settings{variable(kTokenVariable), variable(kApiTypeVariable)};
    if (!settings.api_type.empty() && !is_api_type(settings.api_type))
        throw std::runtime_error(std::string(kApiTypeVariable) + " must be gitee or gitcode, not \"" +
                                 described(settings.api_type) + "\"");
    return settings;
}
