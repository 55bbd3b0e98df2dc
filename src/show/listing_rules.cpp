#include "show/listing_rules.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "constants/vocabulary.h"

bool is_community(std::string_view name, NameCase name_case) {
    std::string compared(name);
    if (name_case == NameCase::any)
        std::transform(compared.begin(), compared.end(), compared.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return compared == KESTRUNE || compared == SRC_KESTRUNE;
}
