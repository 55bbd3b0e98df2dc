#pragma once

#include <string>

// A header field's value as the service means it: without the blanks and tabs around it.
std::string trimmed(const std::string& text);
