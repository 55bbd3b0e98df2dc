#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/json_text.h"

// A token per API type in the user configuration. `token` keeps its first meaning, the token of
// the stored `api_type` (whose absence means gitcode, as the profile's choice reads it); the token
// of any other type lies under "<type>_token", in the same base64 form. A file that holds one type's
// token only reads as it always did.

// The API type whose token `token` holds.
std::string current_type(const Json& conf);
// The key of `api_type`'s token in `conf`: "token" or "<type>_token".
std::string token_key(const Json& conf, std::string_view api_type);
// Whether `conf` holds a token (possibly empty) for `api_type`.
bool holds_token(const Json& conf, std::string_view api_type);
// Makes `api_type` the stored type of `conf`, a map: the token that `token` held moves to its own
// type's key, and `token` holds `token` when given, else `api_type`'s own key when there, else
// nothing. Entries that stay keep their places; a new `token` comes before a new `api_type`.
void make_current(Json& conf, std::string_view api_type, const std::optional<std::string>& token = std::nullopt);
