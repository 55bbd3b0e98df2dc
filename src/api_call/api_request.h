#pragma once

#include <string>
#include <utility>
#include <vector>

#include "command_options.h"

// The fields of `vantle api` (-f key=value) as pairs, in their order. The parser let only key=value
// with a non-empty key through.
std::vector<std::pair<std::string, std::string>> api_fields(const ApiOptions& options);

// Why the options cannot make one request (a field named access_token, -paginate with a write or
// with the page parameters the pages set themselves); empty when they can.
std::string api_options_fault(const ApiOptions& options);
