/*
 * Flattens the tree of command tables into a list of levels, each with its path of words, and
 * derives from a level or option the lists that the generators print.
 */
#include "levels.h"

#include <functional>

std::string Level::key() const { return joined(words, " "); }

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    // The separator goes before each item but the first, so an empty list gives "".
    for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
    return out;
}

std::vector<Level> all_levels() {
    std::vector<Level> levels;
    std::function<void(const CommandTable&, std::vector<std::string>)> visit = [&](const CommandTable& table,
                                                                                   std::vector<std::string> words) {
        // Added before the descent, so a parent precedes its subcommands. The level only refers to
        // the table, which must outlive the list.
        levels.push_back({table, words});
        for (const CommandTable& sub : table.subcommands) {
            // A fresh copy per subcommand keeps siblings apart: below {"show"}, "pr" gives
            // {"show", "pr"} and the next starts from {"show"} again.
            std::vector<std::string> deeper = words;
            deeper.push_back(sub.word);
            visit(sub, deeper);
        }
    };
    visit(grammar::main_level(), {});
    return levels;
}

std::vector<OptionSpec> options_of(const Level& level) {
    std::vector<OptionSpec> options{help_option()};
    if (level.words.empty()) options.push_back(version_option(""));
    options.insert(options.end(), level.table.options.begin(), level.table.options.end());
    return options;
}

std::vector<std::string> subcommand_words(const Level& level) {
    std::vector<std::string> words;
    for (const CommandTable& sub : level.table.subcommands) words.push_back(sub.word);
    return words;
}

std::vector<std::string> offered_values(const OptionSpec& option) {
    std::vector<std::string> values;
    for (const std::string& choice : option.choices)
        if (!choice.empty()) values.push_back(choice);
    // Suggestions are added unfiltered; one that is also a choice appears twice.
    values.insert(values.end(), option.suggestions.begin(), option.suggestions.end());
    return values;
}
