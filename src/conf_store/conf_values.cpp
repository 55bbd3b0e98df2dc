/*
 * Turns looked-up JSON values into C++ types, throwing an error that names the key when the kind
 * does not fit.
 */
#include "conf_store/conf_values.h"

#include <stdexcept>

std::string conf_text(const Json& value, const std::string& key) {
    if (value.is_string()) return value.get<std::string>();
    // A number or boolean written without quotes is accepted as its JSON text: 12 gives "12".
    if (value.is_number() || value.is_boolean()) return value.dump();
    throw std::runtime_error("the setting '" + key + "' is not text");
}

long long conf_int(const Json& value, const std::string& key) {
    // 30.0 is refused here, while conf_number takes both 30 and 30.0.
    if (value.is_number_integer()) return value.get<long long>();
    throw std::runtime_error("the setting '" + key + "' is not an integer");
}

double conf_number(const Json& value, const std::string& key) {
    if (value.is_number()) return value.get<double>();
    throw std::runtime_error("the setting '" + key + "' is not a number");
}
