#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command_line/needed_options.h"
#include "command_line/parser_option.h"
#include "json/json_text.h"
#include "exception.h"

struct Context;
struct Namespace;
class ArgumentParser;

using Handler = std::function<void(const Namespace&, Context&)>;

// What a level fills in once its words are read, before its needs are checked: the values of
// options the command line left out (or gave as an item's web address), by option name, each
// checked as a typed one; or the reason to refuse the command line.
struct Filled {
    std::vector<std::pair<std::string, std::string>> values;
    std::string fault;
};
using Filler = std::function<Filled(const Namespace&)>;

// The parse result: one value per option destination of every level used (text, flag truth value,
// default, or null when absent without default) and the chosen subcommand's handler.
struct Namespace {
    Json values = Json::object();
    Handler func;
    // The options that have a field in the chosen command's options struct, under their destinations.
    std::vector<std::pair<std::string, OptionStore>> stores;
    // The options nearest to the unknown ones, for the refusal's "did you mean".
    std::vector<std::string> nearest_options;
    // The last level whose words were read: its needs are checked once every word is placed.
    const ArgumentParser* last_level = nullptr;

    Json get(const std::string& dest) const { return values.contains(dest) ? values.at(dest) : Json(); }
    // Gives an option of a level in use its default (a flag false, a value option its default or
    // null) unless it has a value already, and records where its value goes.
    void take(const OptionSpec& option);
    // The chosen command's options struct (command_options.h), filled from the values.
    template <typename Options>
    Options options() const {
        std::any filled = Options{};
        for (const auto& [dest, store] : stores) store(filled, get(dest));
        return std::any_cast<Options>(std::move(filled));
    }
};

// A group of subcommand words under one title, in registration order.
class SubparserGroup {
public:
    SubparserGroup(ArgumentParser& owner, std::string title, std::string description);
    ArgumentParser& add_parser(const std::string& word, const std::string& help);

private:
    friend class ArgumentParser;
    ArgumentParser& owner_;
    std::string title_;
    std::string description_;
    std::vector<std::pair<std::string, std::string>> words_;  // word, help
    std::vector<std::unique_ptr<ArgumentParser>> parsers_;
};

class ArgumentParser {
public:
    explicit ArgumentParser(std::string prog, std::string description = "", bool add_help = true);

    ArgumentParser& add_argument(OptionSpec option_spec);
    void add_version(const std::string& version_text);
    SubparserGroup& add_subparsers(const std::string& title, const std::string& description = "");
    void set_defaults(Handler func) { func_ = std::move(func); }
    // The options that words of -cmd need, checked once this level's words are read.
    void set_needs(std::vector<NeededOptions> needs) { needs_ = std::move(needs); }
    void set_fill(Filler fill) { fill_ = std::move(fill); }
    // Copies the options of another parser (after this parser's own).
    void add_options_of(const ArgumentParser& other);

    // Parses the words; writes help/version/errors itself and throws ParserExit for those endings.
    Namespace parse_args(const std::vector<std::string>& words) const;

    std::string format_usage() const;
    std::string format_help() const;
    const std::string& prog() const { return prog_; }
    const std::vector<OptionSpec>& options() const { return options_; }

private:
    // Parses what belongs to this level; words it cannot place are returned for the caller.
    std::vector<std::string> parse_known(const std::vector<std::string>& words, Namespace& ns) const;
    [[noreturn]] void error(const std::string& reason) const;
    void check_required(const std::vector<const OptionSpec*>& seen) const;
    // Refuses a command line whose -cmd word misses an option it needs.
    void check_needs(const Namespace& ns) const;
    // Stores what the level's filler gives; a number still written as a web address is refused.
    void fill(Namespace& ns) const;
    // Refuses a value that would leave its place in an address path.
    void check_in_path(const OptionSpec& option, const std::string& value) const;
    // The option named `word`; an option named "-word" also answers to "--word".
    const OptionSpec* find_option(const std::string& word) const;
    // Every name this level's options answer to.
    std::vector<std::string> option_names() const;
    const ArgumentParser* subcommand(const std::string& word) const;
    // Refuses a word that names no subcommand of this level, suggesting the nearest.
    [[noreturn]] void invalid_subcommand(const std::string& word) const;
    // `help [SUBCOMMAND...]`: writes the help of the level the words lead to.
    [[noreturn]] void help_of(const std::vector<std::string>& words) const;
    // The first positional argument not given yet, or none.
    const OptionSpec* next_positional(const std::vector<const OptionSpec*>& seen) const;
    // Checks a value of `option` and keeps it (a repeatable option's in its list).
    void store_value(const OptionSpec& option, const std::string& value, Namespace& ns) const;
    std::string usage_body() const;

    std::string prog_;
    std::string description_;
    std::vector<OptionSpec> options_;
    std::unique_ptr<SubparserGroup> subparsers_;
    Handler func_;
    std::vector<NeededOptions> needs_;
    Filler fill_;
};
