#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "command_line/needed_options.h"
#include "command_line/parser_option.h"

// The grammar of vantle as plain tables. The parser is built from them, and a build-time
// generator turns the same tables into the shell completions and the man page, so those never
// drift from the command line. Each option of a command is bound to its field of the command's
// options struct (command_options.h), which the parse result fills (Namespace::options). The help
// option of every level and the main level's version option are added by the parser frame (see
// help_option and version_option).
struct CommandTable {
    std::string word;  // the program name at the main level
    std::string help;  // the description at the main level
    std::vector<OptionSpec> options;
    // Levels with subcommand words: the group's title and description, and the words in order.
    std::string group_title;
    std::string group_description;
    std::vector<CommandTable> subcommands;
    // The options that words of -cmd need (management commands).
    std::vector<NeededOptions> needs = {};
};

namespace grammar {

// The main level, holding every subcommand in registration order.
const CommandTable& main_level();
// The subcommand reached by `words` from the main level, e.g. {"show", "issue"}; throws
// std::out_of_range for a path the grammar does not have.
const CommandTable& command(std::initializer_list<const char*> words);

}  // namespace grammar
