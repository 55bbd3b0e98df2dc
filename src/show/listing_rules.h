#pragma once

#include <string_view>

#include "api/answer.h"

// The rules the listings share, each with the one place where they differ named.

// Whose state words colour a row: an issue's ("processing", "rejected") or a pull request's
// ("merged"); "open" and "closed" are common to both.
enum class StateWords { issue, pull_request };
// The colour of a row by its state; a state of other words, or not text, is gray.
const char* state_colour(const Field& state, StateWords words);

// How an organisation name is compared with the community organisations' names: an issue's
// organisation in any letter case, a pull request's base path exactly.
enum class NameCase { any, exact };
bool is_community(std::string_view name, NameCase name_case);
