#pragma once

#include <string_view>

#include "api/answer.h"
#include "service/state_colour.h"

// The rules the listings share, each with the one place where they differ named (a row's state
// colour: service/state_colour.h).

// How an organisation name is compared with the community organisations' names: an issue's
// organisation in any letter case, a pull request's base path exactly.
enum class NameCase { any, exact };
bool is_community(std::string_view name, NameCase name_case);
