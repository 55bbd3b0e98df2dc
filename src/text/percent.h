#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/hex.h"

// `text` as a query value: every byte but the unreserved letters, digits and "-._~" written as
// "%" and two hexadecimal digits, so that no character of the value can end it or start another.
std::string percent_encoded(std::string_view text, HexCase letters = HexCase::upper);

// `text` as a service reads a part of an address: each "%" and two hexadecimal digits (either case)
// becomes the byte they write; anything else, a "%" without its two digits included, stays.
std::string percent_decoded(std::string_view text);

// The keys of a query ("a=1&b" gives a and b) as a service reads them: percent-decoded, with "+"
// as a blank, and ";" separating pairs as "&" does, as some services take it.
std::vector<std::string> query_keys(std::string_view query);

// A decoded query key as some services file it: "a[...]" under a, "." and " " in its name as "_".
std::string key_as_read(std::string key);
