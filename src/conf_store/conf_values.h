#pragma once

#include <string>

#include "json/json_text.h"

// Typed reads of looked-up settings; a value of the wrong kind is a diagnostic (std::runtime_error).
std::string conf_text(const Json& value, const std::string& key);
long long conf_int(const Json& value, const std::string& key);
double conf_number(const Json& value, const std::string& key);
