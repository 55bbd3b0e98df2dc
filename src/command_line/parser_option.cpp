/*
 * Derives the names an option is shown and stored under, and builds the ready-made help and
 * version options. metavar relies on derive_dest, so a changed destination also changes the
 * placeholder in usage text.
 */
#include "command_line/parser_option.h"

#include <algorithm>
#include <cctype>

std::string derive_dest(const OptionSpec& option_spec) {
    if (!option_spec.dest.empty()) return option_spec.dest;
    // Without a dest, names must hold at least one entry, since front() on an empty vector is
    // undefined. {"-p", "--per-page"} picks "--per-page" and ends as "per_page".
    std::string name = option_spec.names.front();
    for (const auto& candidate : option_spec.names)
        if (candidate.starts_with("--")) {
            name = candidate;
            break;
        }
    name.erase(0, name.find_first_not_of('-'));
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

std::string metavar(const OptionSpec& option_spec) {
    if (!option_spec.choices.empty()) {
        std::string out = "{";
        for (size_t i = 0; i < option_spec.choices.size(); ++i) out += (i ? "," : "") + option_spec.choices[i];
        return out + "}";
    }
    if (option_spec.key_value) return "KEY=VALUE";
    std::string upper = derive_dest(option_spec);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Flags are also of kind store, so the kind alone does not tell whether a value follows.
bool takes_value(const OptionSpec& option_spec) { return option_spec.kind == OptionSpec::Kind::store && !option_spec.flag; }

OptionSpec help_option() {
    OptionSpec help;
    help.names = {"-h", "--help"};
    help.kind = OptionSpec::Kind::help;
    help.help = "show this help message and exit";
    return help;
}

OptionSpec version_option(const std::string& version_text) {
    OptionSpec version;
    version.names = {"-v", "--version"};
    version.kind = OptionSpec::Kind::version;
    version.help = "show version";
    version.version_text = version_text;
    return version;
}
