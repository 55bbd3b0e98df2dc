#pragma once

#include <string>
#include <string_view>

#include "text/hex.h"

// `text` as a query value: every byte but the unreserved letters, digits and "-._~" written as
// "%" and two hexadecimal digits, so that no character of the value can end it or start another.
std::string percent_encoded(std::string_view text, HexCase letters = HexCase::upper);
