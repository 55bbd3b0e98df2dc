#pragma once

#include <string>
#include <string_view>

#include "json/json_text.h"

// The token's one path: its stored form is read with the command's settings, turned back into its
// text here, placed into a request's query or body, and hidden from every message.

// The stored (base64) token back to its text. Nothing is kept: the caller hands the text on to
// whatever must hide it (the request layer keeps the token its requests carry).
std::string decode_auth(std::string_view auth);

// "?access_token=<token>": the start of a query that carries the token.
std::string token_query(std::string_view token);
// The body field that carries the token in a write.
void place_token(Json& body, std::string_view token);

// The one place that hides the token. In `text`, every "access_token=" value becomes "***" (all
// of `token` where it stands there, even when it holds "&"; else up to the next "&"), and so does
// every other occurrence of `token` and of its stored base64 form, unless the token is shorter
// than 8 characters (it would match ordinary words). An empty `token` hides only the values.
std::string hide_token(std::string text, std::string_view token);
