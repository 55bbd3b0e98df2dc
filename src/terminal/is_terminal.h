#pragma once

#include "terminal/streams.h"

// Whether `stream` is a terminal, where a person reads: the lines only a person needs (what was
// done, how to go on) are written there alone, so that what scripts read stays the same.
bool is_terminal(Stream stream);
