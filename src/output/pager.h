#pragma once

#include <string>
#include <string_view>

// The pager a person reads long output in: VANTLE_PAGER, else PAGER, else `less`. A value of only
// blanks, or `cat`, means none (the empty text); so does a `less` that is not installed.
std::string pager_command();

// The terminal rows `text` fills on a terminal `width` columns wide (0: lines are not wrapped):
// each line by the display width of what it shows, colour and hyperlink escapes taking none.
size_t rows_of(std::string_view text, unsigned width);

// Hands `text` to `command` run through /bin/sh -c, with LESS=FRX when LESS is unset, and waits for
// it. A reader that quits before the end is no failure. False when the shell could not be started,
// or could not find or run the command: the caller then writes the text itself.
bool run_pager(const std::string& command, std::string_view text);
