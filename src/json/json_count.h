#pragma once

// Counting the items of a list answer before it is checked, so that a listing can ask for the next
// page as soon as it knows this one is full, while the page is still being checked and read. The
// count is exact for JSON text; for any other text it is some number, and the grammar check that
// follows refuses the answer anyway.

#include <cstddef>
#include <string_view>

// The items of the list the text holds (after an optional byte order mark and white space); 0 when
// the text does not start as a list.
size_t count_list_items(std::string_view text);
// The same count without the wide registers some processors have: what runs elsewhere, for tests.
size_t count_list_items_narrow(std::string_view text);
