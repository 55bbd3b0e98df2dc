#pragma once

// Whether a text is one JSON value (RFC 8259), optionally preceded by a UTF-8 byte order mark and
// surrounded by white space. The grammar alone counts: a \u escape of half a surrogate pair without
// its other half, and a number beyond the range of a double, are JSON text (services that cut text
// at UTF-16 units send the first; the reader settles what either means where it reads one). The
// text is taken to be UTF-8 already (the request layer checks that first). No document is built
// and nesting costs no stack: this is the check every answer passes before it is read, where the
// reader itself skips what it is not asked for.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// What reads a list's items as the check passes them: each item is handed over as soon as its text
// has passed, with where each member name of an item that is a map begins (its opening quote, as
// an offset into the whole text: half the memory of a pointer, and answers are far below 4 GiB),
// so that a reader goes from name to name without passing over the values again, while the item
// is still in the processor's cache, and nothing is kept per item between the check and the
// reading. A text that then fails the check hands over no more items: what was read of it is
// thrown away with the check's answer.
class ListReader {
public:
    virtual ~ListReader() = default;
    // `item`: the item's text, white space around it left out; `names`: empty for an item that is
    // not a map.
    virtual void item(std::string_view item, const std::vector<std::uint32_t>& names) = 0;
    // With `maps_only`: where the first item that is not a map begins. No item is handed over from
    // it on, and the rest of the text is only checked.
    const char* not_a_map = nullptr;
};

// `list`, when given and the value is a list, is handed its items. `deepest`, when given, receives
// the most lists and maps around any one value (0 for a text that holds none). `maps_only`: the
// items are wanted only while every item is a map.
bool is_json_text(std::string_view text, ListReader* list = nullptr, size_t* deepest = nullptr, bool maps_only = false);
