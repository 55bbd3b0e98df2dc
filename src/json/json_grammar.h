#pragma once

// Whether a text is one JSON value (RFC 8259), optionally preceded by a UTF-8 byte order mark and
// surrounded by white space. The grammar alone counts: a \u escape of half a surrogate pair without
// its other half, and a number beyond the range of a double, are JSON text (services that cut text
// at UTF-16 units send the first; the reader settles what either means where it reads one). The
// text is taken to be UTF-8 already (the request layer checks that first). No document is built
// and nesting costs no stack: this is the check every answer passes before it is read, where the
// reader itself skips what it is not asked for.

#include <string_view>
#include <vector>

// `items`, when given and the value is a list, receives the text of each of its items (white space
// around them left out), in order. `deepest`, when given, receives the most lists and maps around
// any one value (0 for a text that holds none).
bool is_json_text(std::string_view text, std::vector<std::string_view>* items = nullptr, size_t* deepest = nullptr);
