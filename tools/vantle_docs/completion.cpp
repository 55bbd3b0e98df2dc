/*
 * Builds the case arms that the shell scripts embed, leaving each arm's syntax to the writer
 * passed in. For each grammar level, shell_tables gathers offers and appends the writer's text to
 * the matching table. Keys of comma-separated lists stay unquoted, so each script quotes them its
 * own way.
 */
#include "completion.h"

#include "levels.h"

namespace {

std::vector<Offer> subcommand_offers(const Level& level) {
    std::vector<Offer> offers;
    for (const CommandTable& sub : level.table.subcommands) offers.push_back({sub.word, sub.help});
    return offers;
}

std::vector<Offer> option_offers(const Level& level) {
    std::vector<Offer> offers;
    for (const OptionSpec& option : options_of(level))
        if (!option.positional)
            for (const std::string& name : option.names) offers.push_back({name, option.help});
    return offers;
}

std::vector<Offer> value_offers(const OptionSpec& option) {
    std::vector<Offer> offers;
    for (const std::string& value : offered_values(option)) offers.push_back({value, ""});
    return offers;
}

}  // namespace

ShellTables shell_tables(const ArmWriter& arm) {
    ShellTables tables;
    for (const Level& level : all_levels()) {
        // Without an arm here the lookup finds no words, and the scripts fall back to the level's
        // options.
        if (!level.table.subcommands.empty()) tables.words += arm(level.key(), subcommand_offers(level));
        tables.options += arm(level.key(), option_offers(level));
        for (const OptionSpec& option : options_of(level)) {
            if (!takes_value(option) || option.positional) continue;
            for (const std::string& name : option.names) {
                // Written even without values to offer: a matching arm tells the scripts to skip
                // the option's next word.
                tables.values += arm(level.key() + ":" + name, value_offers(option));
                if (option.comma_list) tables.lists.push_back(level.key() + ":" + name);
            }
        }
    }
    return tables;
}

std::vector<std::string> words_of(const std::vector<Offer>& offers) {
    std::vector<std::string> words;
    for (const Offer& offer : offers) words.push_back(offer.word);
    return words;
}

std::string single_quoted(const std::string& text) {
    std::string out = "'";
    // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string case_list_arm(const std::vector<std::string>& keys) {
    std::vector<std::string> quoted;
    for (const std::string& key : keys) quoted.push_back(single_quoted(key));
    // An arm without a pattern would be a shell syntax error, so no keys give no arm.
    return keys.empty() ? "" : "    " + joined(quoted, " | ") + ") return 0 ;;\n";
}
