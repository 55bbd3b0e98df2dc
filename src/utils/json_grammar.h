#pragma once

// Whether a text is one JSON value (RFC 8259), optionally preceded by a UTF-8 byte order mark and
// surrounded by white space. Escapes must be well formed, a \u escape of a surrogate must be the
// first half of a pair whose second half follows, and a number must lie within the range of a
// double. The text is taken to be UTF-8 already (the request layer checks that first). No
// document is built and nesting costs no stack: this is the check every answer passes before it
// is read, where the reader itself skips what it is not asked for.

#include <string_view>
#include <vector>

// `items`, when given and the value is a list, receives the text of each of its items (white space
// around them left out), in order.
bool is_json_text(std::string_view text, std::vector<std::string_view>* items = nullptr);
