#pragma once

#include <string>

// The man page of vantle in roff, its title line naming `version`.
std::string man_page(const std::string& version);
