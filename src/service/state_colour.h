#pragma once

#include "api/answer.h"

// Whose state words colour an item: an issue's ("processing", "rejected") or a pull request's
// ("merged"); "open" and "closed" are common to both.
enum class StateWords { issue, pull_request };
// The colour of an item by its state, in the listings and in a viewed item; a state of other
// words, or not text, is gray.
const char* state_colour(const Field& state, StateWords words);
