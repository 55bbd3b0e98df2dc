#pragma once

#include <string>
#include <vector>

#include "command_line/grammar.h"

// The grammar as the generator walks it: every level with the words that lead to it.

struct Level {
    const CommandTable& table;
    std::vector<std::string> words;  // {} for the main level

    std::string key() const;  // the words joined by blanks, "" for the main level
};

std::string joined(const std::vector<std::string>& items, const std::string& separator);

// Every level in registration order, the main level first.
std::vector<Level> all_levels();
// The options a level accepts, as the parser frame gives them: help first, version on the main level.
std::vector<OptionSpec> options_of(const Level& level);
std::vector<std::string> subcommand_words(const Level& level);
// The values worth offering for an option: its choices but the empty one, which cannot be typed
// as a word, then its suggestions.
std::vector<std::string> offered_values(const OptionSpec& option);
