/*
 * Copies the span between a text's outermost characters that aren't blanks or tabs.
 */
#include "api/header_field.h"

std::string trimmed(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t");
    // Empty or all-blank text: substr would throw at npos.
    if (start == std::string::npos) return "";
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}
