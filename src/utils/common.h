#pragma once

#include <string>
#include <string_view>

#include "utils/visible_text.h"

enum class Stream { out, err };

// Writes exactly `data` to the stream; a closed pipe is ignored, never fatal.
void write_to_stream(std::string_view data, Stream stream = Stream::out);

// Standard base64 (RFC 4648 alphabet, "=" padding, one line).
std::string base64_encode(std::string_view bytes);
// Skips characters outside the alphabet; throws std::runtime_error on malformed input.
std::string base64_decode(std::string_view text);

bool is_valid_utf8(std::string_view text);

// Decodes the code point at `pos` and advances past it; a stray byte counts as one code point.
char32_t next_code_point(std::string_view text, size_t& pos);

// The stored (base64) token back to its text. The token is also noted as this run's secret.
std::string decode_auth(std::string_view auth);

// A value quoted in a diagnostic, cut to at most 80 bytes ("..." included) at a character's start:
// an answer may hold texts of any length.
std::string described(std::string text);

// The token of this run, once decode_auth has handed it out (empty before).
const std::string& noted_secret();
// `text` with every occurrence of the noted token, and of its stored base64 form, replaced by "***":
// the last guard before a diagnostic that may quote what the service sent is printed. Tokens of
// fewer than 8 characters are left alone here (they would match ordinary words).
std::string hide_secrets(std::string text);
