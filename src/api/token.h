#pragma once

#include <string>
#include <string_view>

// The stored (base64) token back to its text. The token is also noted as this run's secret.
std::string decode_auth(std::string_view auth);

// The token of this run, once decode_auth has handed it out (empty before).
const std::string& noted_secret();
// `text` with every occurrence of the noted token, and of its stored base64 form, replaced by "***":
// the last guard before a diagnostic that may quote what the service sent is printed. Tokens of
// fewer than 8 characters are left alone here (they would match ordinary words).
std::string hide_secrets(std::string text);
