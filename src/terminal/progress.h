#pragma once

#include <string>

// One line of progress on standard error while a listing runs, only when standard error is a
// terminal (not one whose TERM is "dumb") and the listing has run for more than half a second.
// The line is cut to the terminal's width, rewritten in place, and erased before anything else is
// written to either stream, and when the program is interrupted (SIGINT, SIGTERM).
namespace progress {

// Starts the clock of a listing.
void start();
// Shows `text` as the progress line (when it is due).
void show(const std::string& text);
// Shows `text` as the progress line at once (on a terminal), however young the listing is: for
// news that explains a pause.
void notice(const std::string& text);
// Erases the line if one is shown.
void erase();

}  // namespace progress
