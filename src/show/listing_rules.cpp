/*
 * Compares organisation names with the two community names and turns loosely typed fields into
 * cells, with optional_cell handing integers on to number_cell.
 */
#include "show/listing_rules.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "constants/vocabulary.h"
#include "json/json_tokens.h"

bool is_community(std::string_view name, NameCase name_case) {
    std::string compared(name);
    // Only the given name is lowered, so the constants must be lower case to match here.
    if (name_case == NameCase::any)
        std::transform(compared.begin(), compared.end(), compared.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return compared == KESTRUNE || compared == SRC_KESTRUNE;
}

void number_cell(const Field& number, DisplayRows& rows) {
    if (!is_integer(number)) return rows.cell(number, "number");
    std::string text;
    append_number(text, number.raw());
    rows.cell(std::move(text));
}

void optional_cell(const Field& field, std::string_view key, DisplayRows& rows) {
    // Integers must be taken out first, or the next test would show them as "None".
    if (is_integer(field)) return number_cell(field, rows);
    if (!field.is_text() && !field.is_null()) return rows.cell(std::string("None"));
    rows.cell(field, key);
}
