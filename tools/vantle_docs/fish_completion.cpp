// The fish completion: subcommand words and options are printed as "word<TAB>help text", which
// fish shows as the word and its description.

#include "completion.h"
#include "levels.h"

namespace {

bool fish_plain(const std::string& text) {
    return !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                   "0123456789-_.,:/+=@") == std::string::npos;
}

// In fish's single quotes a backslash escapes itself and the quote.
std::string fish_quoted(const std::string& text, const std::string& escaped = "\\'") {
    std::string out = "'";
    for (char c : text) {
        if (escaped.find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out + "'";
}

std::string fish_word(const std::string& text) { return fish_plain(text) ? text : fish_quoted(text); }

// The word, then a tab and the description when it has one: fish joins the three into one argument.
std::string fish_offer(const Offer& offer) {
    return fish_word(offer.word) + (offer.description.empty() ? "" : "\\t" + fish_quoted(offer.description));
}

// fish's switch matches * and ? as wildcards even when quoted; escaped, they match themselves.
std::string fish_case_key(const std::string& key) { return fish_plain(key) ? key : fish_quoted(key, "\\'*?"); }

// An arm prints its offers one per line; an option without values to offer still succeeds.
std::string fish_arm(const std::string& key, const std::vector<Offer>& offers) {
    std::string body = offers.empty() ? "return 0" : "printf '%s\\n'";
    for (const Offer& offer : offers) body += " " + fish_offer(offer);
    return "        case " + fish_case_key(key) + "\n            " + body + "\n";
}

std::string list_arm(const std::vector<std::string>& keys) {
    std::vector<std::string> cases;
    for (const std::string& key : keys) cases.push_back(fish_case_key(key));
    return keys.empty() ? "" : "        case " + joined(cases, " ") + "\n            return 0\n";
}

}  // namespace

std::string fish_script() {
    const ShellTables tables = shell_tables(fish_arm);
    return "# fish completion for vantle. Generated from the program's grammar tables; do not edit.\n\n"
           "function __vantle_words\n    switch \"$argv[1]\"\n" + tables.words + "    end\nend\n\n"
           "function __vantle_options\n    switch \"$argv[1]\"\n" + tables.options + "    end\nend\n\n"
           "# Prints the values of option $argv[2] at level $argv[1]; fails when it takes no value.\n"
           "function __vantle_values\n    switch \"$argv[1]:$argv[2]\"\n" + tables.values +
           "        case '*'\n            return 1\n    end\nend\n\n"
           "# Succeeds when the value of option $argv[1] (\"level:option\") is a comma-separated list.\n"
           "function __vantle_is_list\n    switch \"$argv[1]\"\n" + list_arm(tables.lists) +
           "    end\n    return 1\nend\n\n"
           R"(# Prints the names given after $argv[1] as completions of the list $argv[1]: after its last
# comma, without the names it already holds.
function __vantle_list_reply
    set -l head (string replace -r '[^,]*$' '' -- $argv[1])
    for name in $argv[2..-1]
        contains -- $name (string split , -- $head); or printf '%s\n' $head$name
    end
end

function __vantle_complete
    set -l words (commandline -opc)
    set -l cur (commandline -ct)
    set -l level ''
    set -l reply
    set -l i 2
    while test $i -le (count $words)
        set -l word $words[$i]
        if string match -q -- '-*' $word
            if set reply (__vantle_values "$level" $word)
                if test $i -eq (count $words)
                    if __vantle_is_list "$level:$word"
                        set reply (__vantle_list_reply "$cur" $reply)
                    end
                    # Unlike printf, string join prints nothing when there are no values.
                    string join \n -- $reply
                    return
                end
                set i (math $i + 1)
            end
        else if contains -- $word (__vantle_words "$level" | string replace -r '\t.*' '')
            set level (string trim -- "$level $word")
        end
        set i (math $i + 1)
    end
    set reply
    if not string match -q -- '-*' "$cur"
        set reply (__vantle_words "$level")
    end
    if not set -q reply[1]
        set reply (__vantle_options "$level")
    end
    string join \n -- $reply
end

# -k keeps the grammar's order; -f offers no file names.
complete -c vantle -f -k -a '(__vantle_complete)'
)";
}
