#pragma once

#include <string>

#include "sandbox.h"

// Runs the installed program under a pseudo-terminal (script), both streams going to it, and gives
// what the terminal received. `before` runs first on the same terminal (say, "stty cols 12; "),
// `env` adds to the program's environment (HOME, PATH and LANG).
std::string run_on_terminal(const Sandbox& sandbox, const std::string& args, const std::string& before = "",
                            const std::string& env = "");

// A terminal turns each line feed into a carriage return and a line feed: this turns them back.
std::string without_carriage_returns_of_line_ends(std::string shown);
