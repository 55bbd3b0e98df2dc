/*
 * Turns the tables of words and their needed options into a help sentence, and looks up the
 * options for a single word.
 */
#include "command_line/needed_options.h"

#include <algorithm>

namespace {

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        // The separator goes before each item but the first, and the last one takes " and ": three
        // items read "a, b and c".
        if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

}  // namespace

std::string needs_help(const std::string& what, const std::vector<NeededOptions>& needs) {
    std::string help = what;
    for (size_t i = 0; i < needs.size(); ++i) {
        const NeededOptions& group = needs[i];
        help += (i == 0 ? ": " : "; ") + listed(group.words) + (group.words.size() == 1 ? " needs " : " need ") +
                listed(group.options);
    }
    return help;
}

std::vector<std::string> needed_by(const std::vector<NeededOptions>& needs, const std::string& word) {
    // The first group holding the word decides, so the options of a word listed in two groups are
    // not merged.
    for (const NeededOptions& group : needs)
        if (std::find(group.words.begin(), group.words.end(), word) != group.words.end()) return group.options;
    return {};
}
