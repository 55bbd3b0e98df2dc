#pragma once

#include <string_view>

#include "api/answer.h"
#include "show/display_rows.h"
#include "service/state_colour.h"

// The rules the listings share, each with the one place where they differ named (a row's state
// colour: service/state_colour.h).

// How an organisation name is compared with the community organisations' names: an issue's
// organisation in any letter case, a pull request's base path exactly.
enum class NameCase { any, exact };
bool is_community(std::string_view name, NameCase name_case);

// An item's number as a cell: gitee sends it as text, gitcode as an integer; both are shown as text.
void number_cell(const Field& number, DisplayRows& rows);
// A cell of a column shown only when -c names it, which must not fail the rows it is not shown in:
// text as it is, an integer as a number, anything else (absent included) as "None".
void optional_cell(const Field& field, std::string_view key, DisplayRows& rows);
