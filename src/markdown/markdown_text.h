#pragma once

// The texts of a Markdown parse as the terminal shows them: entities, attributes and code lines.

#include <md4c.h>

#include <string>
#include <string_view>

// The character an entity ("&amp;", "&#26;", "&#x1F600;") stands for, UTF-8 encoded; an unknown
// name as it is written, a code point that is none as U+FFFD.
std::string entity_text(std::string_view entity);
// An attribute (a link's address, a fence's language) with its entities resolved.
std::string attribute_text(const MD_ATTRIBUTE& attribute);
// Text in its visible form with each tab a blank.
std::string visible_words(std::string_view text);
// A line of code in its visible form, tabs expanded to stops of four columns.
std::string visible_code_line(std::string_view line);
// Whether a terminal may be handed `address` as a hyperlink: http, https or mailto, printable ASCII.
bool linkable(std::string_view address);
