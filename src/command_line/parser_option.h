#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command_line/path_value.h"
#include "json/json_text.h"

// Puts an option's parsed value (a flag's truth value, a text, or null when absent) into its field
// of the command's options struct, held in `options`.
using OptionStore = std::function<void(std::any& options, const Json& value)>;

// One option of one command level, as declared in the grammar tables.
struct OptionSpec {
    std::vector<std::string> names;  // e.g. {"-p", "--pretty"} or {"-token"}
    std::string dest;                // empty: derived from the names
    bool flag = false;               // takes no value; true when present
    bool required = false;
    std::optional<std::string> default_value;  // value options only; flags default to false
    std::vector<std::string> choices;
    std::string help;
    // Values that completion and the man page offer but the parser does not enforce (column names,
    // review states the command checks itself); with `comma_list` the value is a list of them
    // separated by commas.
    std::vector<std::string> suggestions;
    bool comma_list = false;
    // A value that goes into an address path: refused when it could leave its place there.
    std::optional<PathValue> in_path;
    bool positive_integer = false;  // the value must be decimal digits, not all zero
    bool number = false;            // a number of an issue or pull request: a leading "#" is dropped
    // Old spellings of choices, still accepted and taken as the choice that replaced them; neither
    // help nor completion offers them.
    std::vector<std::pair<std::string, std::string>> old_spellings;
    // A positional argument: named by its destination, given without an option name.
    bool positional = false;
    // Given any number of times: each value is kept, in order, in a list.
    bool repeatable = false;
    bool key_value = false;  // the value must be key=value with a non-empty key
    enum class Kind { store, help, version } kind = Kind::store;
    std::string version_text;  // for Kind::version
    OptionStore store;         // set by the grammar tables for every option of a command
};

// The destination: `dest` when given, else the first "--" name (or the first name) without its
// leading dashes and with inner dashes turned into underscores.
std::string derive_dest(const OptionSpec& option_spec);
// The placeholder of the value in usage and help: "{a,b}" for choices, else the destination in
// capitals ("KEY=VALUE" for a key=value option).
std::string metavar(const OptionSpec& option_spec);
bool takes_value(const OptionSpec& option_spec);

// The help option that every level has, and the version option of the main level.
OptionSpec help_option();
OptionSpec version_option(const std::string& version_text);
