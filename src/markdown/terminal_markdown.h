#pragma once

// Markdown (as the services' issues and comments are written) rendered for a terminal: headings
// stand out without their marks, emphasis without its marks, code verbatim and never wrapped, list
// items with their own markers and numbers, quotes behind a bar, links as hyperlinks with their
// address after the text where the two differ, tables aligned, images as their text and address,
// raw HTML as text. Every text of the source is shown in its visible form (text/visible_text.h).

#include <string>
#include <string_view>

#include "markdown/inline_text.h"

struct MarkdownLook : TerminalLook {
    long long width = 80;  // the columns paragraphs wrap at
};

// The most bytes of Markdown rendered; a longer text, or one nested too deep, is shown as its source.
inline constexpr size_t kMostMarkdownBytes = size_t{256} << 10;

// The rendered lines, each ending with a line feed.
std::string terminal_markdown(std::string_view source, const MarkdownLook& look);

// The source as it is shown when it is not rendered: its lines in their visible form, a carriage
// return before a line feed dropped; each line ends with a line feed.
std::string markdown_source(std::string_view source);
