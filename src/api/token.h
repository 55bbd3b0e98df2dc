#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/json_text.h"

// The token's one path in requests: placed into a request's query or body, and hidden from every message.

// "?access_token=<token>": the start of a query that carries the token, percent-encoded, so that the
// service reads it byte for byte.
std::string token_query(std::string_view token);
// The body field that carries the token in a write.
void place_token(Json& body, std::string_view token);

// What a text to be cleaned of the token is: a message, or an address (where a query value has
// clear bounds).
enum class Holding { message, address };

// The one place that hides the token. In `text`, every occurrence of `token`, of its stored base64
// form, of its percent-encoded forms and of its forms inside a JSON string becomes "***", unless the token is shorter than 8 characters (it would match ordinary
// words). In an address, every "access_token=" value becomes "***" as well, whatever its length:
// all of `token` where it stands there, even when it holds "&"; else up to the next "&".
std::string hide_token(std::string text, std::string_view token, Holding holding = Holding::message);

// Every form of `token` that hide_token hides wherever it stands, longest first: as it is, base64,
// percent-encoded (either case of the hex digits), and inside a JSON string.
std::vector<std::string> token_forms(std::string_view token);
