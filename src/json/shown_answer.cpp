/*
 * Escapes first and checks the result; the fallback works on the original text.
 */
#include "json/shown_answer.h"

#include "json/json_grammar.h"
#include "text/visible_text.h"

std::string shown_answer(std::string_view text) {
    std::string escaped = with_escaped_strings(text);
    if (!is_json_text(escaped)) return visible_lines(text);
    return escaped;
}
