#pragma once

#include <functional>
#include <string>
#include <vector>

// The three completion scripts share one plan: walk the words before the cursor to find the level
// (skipping the values of options), then offer an option's values, the level's options after a
// "-", or else the level's subcommand words (its options when it has none). The value of an
// option such as -c is a comma-separated list: it is completed after its last comma, without the
// names already in it. zsh and fish show each option's and subcommand's help text beside it.

// A word to offer, with the help text shown beside it where the shell can (empty for values).
struct Offer {
    std::string word;
    std::string description;
};

// Writes one case arm: its key and the words offered there.
using ArmWriter = std::function<std::string(const std::string& key, const std::vector<Offer>& offers)>;

struct ShellTables {
    std::string words;    // case arms: level -> subcommand words
    std::string options;  // case arms: level -> option names
    std::string values;   // case arms: "level:option" -> values, for options that take a value
    std::vector<std::string> lists;  // the "level:option" keys whose value is a comma-separated list
};

ShellTables shell_tables(const ArmWriter& arm);

std::vector<std::string> words_of(const std::vector<Offer>& offers);
// Text in shell single quotes (bash and zsh).
std::string single_quoted(const std::string& text);
// The case arm (bash and zsh) that matches every "level:option" key whose value is a
// comma-separated list; empty when there is none.
std::string case_list_arm(const std::vector<std::string>& keys);

std::string bash_script();
std::string zsh_script();
std::string fish_script();
