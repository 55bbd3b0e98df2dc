/*
 * Parses a command line level by level, one ArgumentParser for each level, and writes the usage,
 * help and error texts. parse_args starts parse_known, which places this level's options and hands
 * the words after a subcommand's word to that subcommand's parser. The levels share one Namespace,
 * and words that find no place come back as extras. When no extras are left, the last level runs
 * its filler and then its check of needed options, so both see the values of the whole line. Help,
 * version and errors end the parse by throwing ParserExit, with 0 for the first two and 2 for
 * errors.
 */
#include "command_line/argparse.h"

#include <algorithm>
#include <string_view>

#include "command_line/nearest_word.h"
#include "git/web_address.h"
#include "terminal/streams.h"
#include "text/utf8.h"

namespace {

constexpr size_t kHelpColumn = 24;

// `vantle help [SUBCOMMAND...]` writes the help of the level the words lead to.
constexpr const char* kHelpWord = "help";

std::string join(const std::vector<std::string>& items, const std::string& sep) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
    return out;
}

std::string quoted_list(const std::vector<std::string>& items) {
    std::vector<std::string> quoted;
    for (const auto& item : items) quoted.push_back("'" + item + "'");
    return join(quoted, ", ");
}

// True for an empty text as well: is_negative_number relies on that for `-.5`, and store_value
// tests for emptiness itself.
bool all_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "-" then digits, or digits, a dot and at least one digit. Checked in one pass: a word may be
// 100,000 characters long.
bool is_negative_number(const std::string& word) {
    if (word.size() < 2 || word[0] != '-') return false;
    const std::string_view number = std::string_view(word).substr(1);
    // `-.5` passes, since the digits before the dot may be missing; `-5.` does not, since at least
    // one has to follow it.
    const size_t dot = number.find('.');
    if (dot == std::string_view::npos) return all_digits(number);
    return dot + 1 < number.size() && all_digits(number.substr(0, dot)) && all_digits(number.substr(dot + 1));
}

std::string help_line(const std::string& invocation, const std::string& help, size_t indent) {
    std::string line = std::string(indent, ' ') + invocation;
    if (help.empty()) return line + "\n";
    // An invocation of up to 22 characters, indent included, shares its line with the help. From
    // 23 on fewer than two blanks would separate them, so the help moves to the next line, at the
    // same column.
    if (line.size() + 2 <= kHelpColumn) return line + std::string(kHelpColumn - line.size(), ' ') + help + "\n";
    return line + "\n" + std::string(kHelpColumn, ' ') + help + "\n";
}

}  // namespace

void Namespace::take(const OptionSpec& option) {
    const std::string dest = derive_dest(option);
    // Recorded before the early return below: when two levels use one destination, the field bound
    // by each still gets the shared value.
    if (option.store) stores.emplace_back(dest, option.store);
    // An outer level's words are read before the inner level comes here, so without this return
    // the inner default would overwrite a value already given.
    if (values.contains(dest)) return;
    values[dest] = option.flag ? Json(false) : option.default_value ? Json(*option.default_value) : Json();
}

SubparserGroup::SubparserGroup(ArgumentParser& owner, std::string title, std::string description)
    : owner_(owner), title_(std::move(title)), description_(std::move(description)) {}

ArgumentParser& SubparserGroup::add_parser(const std::string& word, const std::string& help) {
    // words_ and parsers_ grow together and share their index, which is how subcommand() gets from
    // a word to its parser. The parser is held by pointer, so the reference returned stays valid
    // when more words are added.
    words_.emplace_back(word, help);
    parsers_.push_back(std::make_unique<ArgumentParser>(owner_.prog() + " " + word));
    return *parsers_.back();
}

ArgumentParser::ArgumentParser(std::string prog, std::string description, bool add_help)
    : prog_(std::move(prog)), description_(std::move(description)) {
    if (add_help) add_argument(help_option());
}

ArgumentParser& ArgumentParser::add_argument(OptionSpec option_spec) {
    // The destination is settled once, at registration; the parsing code then reads option.dest
    // directly, and add_options_of can copy options as they are.
    option_spec.dest = derive_dest(option_spec);
    options_.push_back(std::move(option_spec));
    return *this;
}

void ArgumentParser::add_version(const std::string& version_text) { add_argument(version_option(version_text)); }

void ArgumentParser::add_options_of(const ArgumentParser& other) {
    for (const auto& option : other.options_) options_.push_back(option);
}

SubparserGroup& ArgumentParser::add_subparsers(const std::string& title, const std::string& description) {
    // The group keeps a reference to this parser and reads its prog() in add_parser, so the parser
    // must stay where it is while words are added. A second call replaces the group and ends the
    // life of the first one's parsers.
    subparsers_ = std::make_unique<SubparserGroup>(*this, title, description);
    return *subparsers_;
}

// Exact names are tried first. The second attempt drops one dash and cannot repeat itself, because
// what is left begins with a single dash; the length test keeps `--c` from meaning `-c`. The
// pointer returned leads into options_, and callers compare such pointers to tell options apart,
// so no option may be added during a parse.
const OptionSpec* ArgumentParser::find_option(const std::string& word) const {
    for (const auto& option : options_)
        if (std::find(option.names.begin(), option.names.end(), word) != option.names.end()) return &option;
    // "--limit" for "-limit": one dash more than a long name of one dash.
    if (word.size() > 3 && word.starts_with("--") && word[2] != '-') return find_option(word.substr(1));
    return nullptr;
}

std::vector<std::string> ArgumentParser::option_names() const {
    std::vector<std::string> names;
    for (const auto& option : options_) {
        if (option.positional) continue;
        for (const auto& name : option.names) {
            names.push_back(name);
            // Mirrors the second attempt of find_option: `-limit` is also offered as `--limit`, a
            // one-letter `-c` is not.
            if (name.size() > 2 && name[1] != '-') names.push_back("-" + name);
        }
    }
    return names;
}

Namespace ArgumentParser::parse_args(const std::vector<std::string>& words) const {
    Namespace ns;
    const std::vector<std::string> extras = parse_known(words, ns);
    // Unknown words are reported before the filler runs and the needs are checked, so a misspelled
    // option is named as such and not as a missing one.
    if (!extras.empty())
        error("unrecognized arguments: " + join(extras, " ") +
              (ns.nearest_options.empty() ? "" : "; did you mean " + join(ns.nearest_options, ", ") + "?"));
    // Filling comes first because it may supply the very option that check_needs would otherwise
    // report as missing.
    if (ns.last_level) ns.last_level->fill(ns);
    if (ns.last_level) ns.last_level->check_needs(ns);
    return ns;
}

const ArgumentParser* ArgumentParser::subcommand(const std::string& word) const {
    if (!subparsers_) return nullptr;
    for (size_t i = 0; i < subparsers_->words_.size(); ++i)
        if (subparsers_->words_[i].first == word) return subparsers_->parsers_[i].get();
    return nullptr;
}

void ArgumentParser::invalid_subcommand(const std::string& word) const {
    std::vector<std::string> word_list;
    if (subparsers_)
        for (const auto& entry : subparsers_->words_) word_list.push_back(entry.first);
    // Reached through help_of when a level has no subcommands, as in `help status x`: there are no
    // choices to list.
    if (word_list.empty()) error("unrecognized arguments: " + word);
    const std::string nearest = nearest_word(word, word_list);
    error("argument {" + join(word_list, ",") + "}: invalid choice: '" + word + "' (choose from " +
          quoted_list(word_list) + ")" + (nearest.empty() ? "" : "; did you mean '" + nearest + "'?"));
}

void ArgumentParser::help_of(const std::vector<std::string>& words) const {
    const ArgumentParser* level = this;
    for (const std::string& word : words) {
        const ArgumentParser* next = level->subcommand(word);
        // The refusal comes from the level reached so far, so its usage line and its choices are
        // the ones shown. With no words at all the loop is skipped and this level's own help is
        // written.
        if (!next) level->invalid_subcommand(word);
        level = next;
    }
    write_to_stream(level->format_help());
    throw ParserExit{0};
}

std::vector<std::string> ArgumentParser::parse_known(const std::vector<std::string>& words, Namespace& ns) const {
    // Defaults go in before the words are read, so a given value simply replaces its default. Help
    // and version options are left out, as they hold no value.
    for (const auto& option : options_)
        if (option.kind == OptionSpec::Kind::store) ns.take(option);
    // An inner level with a handler replaces the outer one's; a level without one leaves it in
    // place.
    if (func_) ns.func = func_;

    // A word is an option when it starts with "-", unless it is a negative number or a text with
    // blanks that names no option.
    auto looks_like_option = [this](const std::string& word) {
        // A lone `-` is a plain word, so it can follow -body as its value.
        if (word.size() < 2 || word[0] != '-' || is_negative_number(word)) return false;
        // `-title=a b` is still an option where -title is known, although it has a blank; `-5
        // apples` names no option and is taken as text.
        const std::string name = word.substr(0, word.find('='));
        return !(word.find(' ') != std::string::npos && !find_option(name));
    };

    std::vector<std::string> extras;
    std::vector<const OptionSpec*> seen;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") {
            extras.insert(extras.end(), words.begin() + static_cast<long>(i) + 1, words.end());
            break;
        }
        if (looks_like_option(word)) {
            const size_t eq = word.find('=');
            const std::string name = word.substr(0, eq);
            const OptionSpec* option = find_option(name);
            // A flag with a value, such as `-show=1`, is refused on the spot. An unknown name is
            // kept among the extras and the parse goes on, so one message can list several of them
            // with their nearest names.
            if (!option || (eq != std::string::npos && !takes_value(*option))) {
                if (option && option->flag) error("argument " + join(option->names, "/") + ": ignored explicit argument '" + word.substr(eq + 1) + "'");
                const std::string nearest = nearest_word(name, option_names());
                if (!nearest.empty()) ns.nearest_options.push_back(nearest);
                extras.push_back(word);
                continue;
            }
            // Help and version end the parse before check_required, so they work on a line that
            // lacks required options.
            if (option->kind == OptionSpec::Kind::help) {
                write_to_stream(format_help());
                throw ParserExit{0};
            }
            if (option->kind == OptionSpec::Kind::version) {
                write_to_stream(option->version_text + "\n");
                throw ParserExit{0};
            }
            // `seen` records what was given on the command line, by address. The values cannot
            // tell that, since defaults are in them already.
            seen.push_back(option);
            if (option->flag) {
                ns.values[option->dest] = true;
                continue;
            }
            std::string value;
            // A value written after '=' is taken as it stands, even empty or with a leading dash:
            // `-title=-x` works, whereas `-title -x` is refused below because `-x` looks like an
            // option.
            if (eq != std::string::npos) {
                value = word.substr(eq + 1);
            } else {
                if (i + 1 >= words.size() || looks_like_option(words[i + 1]) || words[i + 1] == "--")
                    error("argument " + join(option->names, "/") + ": expected one argument");
                // The index moves past the value, so the loop does not read it again as a word of
                // its own.
                value = words[++i];
            }
            store_value(*option, value, ns);
            continue;
        }
        if (!subparsers_) {
            const OptionSpec* positional = next_positional(seen);
            if (!positional) {
                extras.push_back(word);
                continue;
            }
            // Marking the positional as seen makes the next plain word go to the one after it.
            seen.push_back(positional);
            store_value(*positional, word, ns);
            continue;
        }
        // From the subcommand's word on, the words belong to the inner level: an option of this
        // level has to stand before it.
        const std::vector<std::string> rest(words.begin() + static_cast<long>(i) + 1, words.end());
        const ArgumentParser* sub = subcommand(word);
        // A registered subcommand wins over the help word. Neither help_of nor invalid_subcommand
        // returns, so `sub` is not null below.
        if (!sub && word == kHelpWord) help_of(rest);
        if (!sub) invalid_subcommand(word);
        // Checked before going down, so that this level's missing options are reported ahead of a
        // fault in the inner words.
        check_required(seen);
        const std::vector<std::string> sub_extras = sub->parse_known(rest, ns);
        extras.insert(extras.end(), sub_extras.begin(), sub_extras.end());
        return extras;
    }
    check_required(seen);
    // Reached where the words end without a further subcommand; outer levels have returned above,
    // so the deepest level is the one recorded.
    ns.last_level = this;
    return extras;
}

void ArgumentParser::check_needs(const Namespace& ns) const {
    const OptionSpec* chooser = find_option(kCommandWordOption);
    if (needs_.empty() || !chooser) return;
    const Json word = ns.get(chooser->dest);
    // Null means that -cmd was not given, and then no word asks for anything.
    if (!word.is_string()) return;
    for (const std::string& name : needed_by(needs_, word.get<std::string>())) {
        const OptionSpec* option = find_option(name);
        // A needed name that this level does not have yields null and so counts as missing.
        const Json value = option ? ns.get(option->dest) : Json();
        // An empty text is no title, branch or state either; path values were refused empty already.
        if (!value.is_string() || value.get<std::string>().empty())
            error(std::string(kCommandWordOption) + " " + word.get<std::string>() + " needs " + name);
    }
}

void ArgumentParser::fill(Namespace& ns) const {
    if (fill_) {
        const Filled filled = fill_(ns);
        if (!filled.fault.empty()) error(filled.fault);
        // Filled values pass through store_value and meet the same checks as typed ones; a name
        // this level does not know is skipped.
        for (const auto& [name, value] : filled.values)
            if (const OptionSpec* option = find_option(name)) store_value(*option, value, ns);
    }
    // store_value lets a web address into a number option without its other checks. This loop,
    // which runs with or without a filler, keeps one that was not replaced from reaching the
    // handler.
    for (const auto& option : options_) {
        const Json value = ns.get(option.dest);
        if (option.number && value.is_string() && looks_like_web_address(value.get<std::string>()))
            error("argument " + join(option.names, "/") + ": not the web address of an item of this command: '" +
                  value.get<std::string>() + "'");
    }
}

const OptionSpec* ArgumentParser::next_positional(const std::vector<const OptionSpec*>& seen) const {
    for (const auto& option : options_)
        if (option.positional && std::find(seen.begin(), seen.end(), &option) == seen.end()) return &option;
    return nullptr;
}

void ArgumentParser::store_value(const OptionSpec& option, const std::string& given, Namespace& ns) const {
    const std::string name = "argument " + join(option.names, "/");
    // One '#' is dropped, so `#12` is kept as `12`.
    std::string value = option.number && given.starts_with('#') ? given.substr(1) : given;
    // An item's web address: the level's filler reads it once every word is placed.
    if (option.number && looks_like_web_address(value) && is_valid_utf8(value)) {
        ns.values[option.dest] = value;
        return;
    }
    // Done before the choices are compared, since the old spelling need not be among them; the new
    // spelling is what gets stored.
    for (const auto& [old, now] : option.old_spellings)
        if (value == old) value = now;
    // The default is accepted even when it is not offered among the choices (an empty one).
    const bool chosen = std::find(option.choices.begin(), option.choices.end(), value) != option.choices.end() ||
                        (option.default_value && value == *option.default_value);
    if (!option.choices.empty() && !chosen)
        error(name + ": invalid choice: '" + value + "' (choose from " + quoted_list(option.choices) + ")");
    // Values go into request bodies and addresses as text; a byte that is not UTF-8 would only fail
    // later, with a message about JSON.
    if (!is_valid_utf8(value)) error(name + ": the value is not UTF-8 text");
    check_in_path(option, value);
    // Zero is refused at any length, as `000` has no digit other than 0, while `007` passes and is
    // kept as written. The text is not converted, so a long number cannot overflow here.
    if (option.positive_integer && (value.empty() || !all_digits(value) || value.find_first_not_of('0') == std::string::npos))
        error(name + ": invalid positive integer: '" + value + "'");
    // `k=` passes with an empty value and `=v` does not. The search for '=' comes first, so
    // front() is not called on an empty text.
    if (option.key_value && (value.find('=') == std::string::npos || value.front() == '='))
        error(name + ": expected key=value, a non-empty key: '" + value + "'");
    if (!option.repeatable) {
        // An option given twice keeps its last value.
        ns.values[option.dest] = value;
        return;
    }
    Json& list = ns.values[option.dest];
    // The entry holds the default or null until the first value arrives; from then on it is a list
    // in the order given.
    if (!list.is_array()) list = Json::array();
    list.push_back(value);
}

// An empty repository name means none, as if the option were not given.
void ArgumentParser::check_in_path(const OptionSpec& option, const std::string& value) const {
    if (!option.in_path || (*option.in_path == PathValue::full_name && value.empty())) return;
    const std::string fault = path_value_fault(value, *option.in_path);
    if (!fault.empty()) error("argument " + join(option.names, "/") + ": " + fault);
}

void ArgumentParser::check_required(const std::vector<const OptionSpec*>& seen) const {
    // Collected first, so that one message names every missing option.
    std::vector<std::string> missing;
    for (const auto& option : options_)
        if (option.required && std::find(seen.begin(), seen.end(), &option) == seen.end())
            missing.push_back(join(option.names, "/"));
    if (!missing.empty()) error("the following arguments are required: " + join(missing, ", "));
}

void ArgumentParser::error(const std::string& reason) const {
    // The usage line is that of the level on which error() is called, and both texts go to the
    // error stream, apart from help on the standard one.
    write_to_stream(format_usage() + prog_ + ": error: " + reason + "\n", Stream::err);
    throw ParserExit{2};
}

std::string ArgumentParser::usage_body() const {
    // Options come first, then positionals, then subcommands, whatever the order of registration.
    // Just the first spelling of an option is shown, in brackets unless it is required.
    std::vector<std::string> parts{prog_};
    for (const auto& option : options_) {
        if (option.positional) continue;
        std::string part = option.names.front();
        if (takes_value(option)) part += " " + metavar(option);
        parts.push_back(option.required ? part : "[" + part + "]");
    }
    for (const auto& option : options_)
        if (option.positional) parts.push_back(metavar(option));
    if (subparsers_) {
        std::vector<std::string> word_list;
        for (const auto& entry : subparsers_->words_) word_list.push_back(entry.first);
        parts.push_back("{" + join(word_list, ",") + "} ...");
    }
    return join(parts, " ");
}

std::string ArgumentParser::format_usage() const { return "usage: " + usage_body() + "\n"; }

std::string ArgumentParser::format_help() const {
    std::string out = format_usage() + "\n";
    if (!description_.empty()) out += description_ + "\n\n";
    std::string positionals;
    for (const auto& option : options_)
        if (option.positional) positionals += help_line(metavar(option), option.help, 2);
    if (!positionals.empty()) out += "positional arguments:\n" + positionals + "\n";
    out += "options:\n";
    for (const auto& option : options_) {
        if (option.positional) continue;
        std::vector<std::string> invocations;
        for (const auto& name : option.names)
            invocations.push_back(takes_value(option) ? name + " " + metavar(option) : name);
        out += help_line(join(invocations, ", "), option.help, 2);
    }
    if (subparsers_) {
        std::vector<std::string> word_list;
        for (const auto& entry : subparsers_->words_) word_list.push_back(entry.first);
        out += "\n" + subparsers_->title_ + ":\n";
        if (!subparsers_->description_.empty()) out += "  " + subparsers_->description_ + "\n\n";
        // The braces line has no help and stands alone; the words follow it two columns deeper,
        // each with its own help.
        out += help_line("{" + join(word_list, ",") + "}", "", 2);
        for (const auto& [word, help] : subparsers_->words_) out += help_line(word, help, 4);
    }
    return out;
}
