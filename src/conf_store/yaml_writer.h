#pragma once

#include <string>

#include "json/json_text.h"

// YAML text of plain data in block style, keys in stored order, text quoted only where needed.
std::string yaml_text(const Json& value);
