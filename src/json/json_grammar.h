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

// What the check finds of a list, on the way: the text of each item (white space around it left
// out), and where each member name of the items that are maps begins (its opening quote, as an
// offset into the text: half the memory of a pointer, and answers are far below 4 GiB), so that
// a reader goes from name to name without passing over the values again. Item i's names are
// names[first_name[i]] up to names[first_name[i + 1]].
struct ListShape {
    std::vector<std::string_view> items;
    std::vector<std::uint32_t> names;
    std::vector<size_t> first_name;
    // With `maps_only`: where the first item that is not a map begins. Nothing of the shape is
    // kept then, and the rest of the text is only checked.
    const char* not_a_map = nullptr;
};

// `list`, when given and the value is a list, receives its shape. `deepest`, when given, receives
// the most lists and maps around any one value (0 for a text that holds none). `maps_only`: the
// shape is wanted only when every item is a map.
bool is_json_text(std::string_view text, ListShape* list = nullptr, size_t* deepest = nullptr, bool maps_only = false);
