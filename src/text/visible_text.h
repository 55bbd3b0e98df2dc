#pragma once

// Text from outside (the service's words, answers, option values) shown on a terminal: nothing in
// it may drive the terminal or disguise what it says.

#include <string>
#include <string_view>

// The visible form of one line: each C0 control and DEL in caret notation ("^[" for ESC, "^J" for
// a line feed, "^?" for DEL); each C1 control, format character (Unicode's category Cf: the
// bidirectional controls, the zero-width spaces, the soft hyphen, the tag characters U+E0001..
// U+E007F and others) and line or paragraph separator (U+2028, U+2029) as "\u202e"-style text, a
// character beyond U+FFFF as the escapes of its surrogate pair ("\udb40\udc01"), as JSON writes
// it; each byte that starts no UTF-8 character as "\x9b"-style text. Everything else, the
// zero-width joiners U+200C and U+200D included, stays as it is. The set of format characters is
// that of the display width table (text/display_width.h: width_kind::kInvisible).
std::string visible_text(std::string_view text);

// As visible_text, but line feeds and tabs stay raw: they move no cursor over earlier text, so a
// text of several lines keeps its lines.
std::string visible_lines(std::string_view text);

// Whether visible_text would change the text.
bool needs_visible_form(std::string_view text);

// The text with the characters that visible_text rewrites written as \u escapes inside its double
// quoted strings and in their visible form outside them: for a JSON text, the same value in a form
// that is safe to show.
std::string with_escaped_strings(std::string_view text);
