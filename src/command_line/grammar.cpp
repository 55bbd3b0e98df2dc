/*
 * Describes the commands of `vantle` as a tree of CommandTable values, which the rest of the
 * program reads through main_level and command. A table function for each command lists its
 * options and, where -cmd picks the action, which options its words need. Options are made by
 * Fields, which binds each one to a field of the command's options struct; the small wrappers
 * around them then add rules that the parser enforces or suggestions that it does not. The tree is
 * built once, on first use, and is handed out as const references from then on.
 */
#include "command_line/grammar.h"

#include <algorithm>
#include <stdexcept>

#include "command_options.h"
#include "conf_store/service_rules.h"
#include "constants/vocabulary.h"

namespace {

// No default is set here: Namespace::take gives a flag false until it is seen.
OptionSpec flag_spec(std::vector<std::string> names, std::string help) {
    OptionSpec option_spec;
    option_spec.names = std::move(names);
    option_spec.flag = true;
    option_spec.help = std::move(help);
    return option_spec;
}

// Leaving out default_value makes the option null when it is not given. An empty text is a real
// default, and store_value accepts it even when it is not among the choices.
OptionSpec value_spec(std::vector<std::string> names, std::string help, std::optional<std::string> default_value = {},
                      std::vector<std::string> choices = {}, std::string dest = "") {
    OptionSpec option_spec;
    option_spec.names = std::move(names);
    option_spec.help = std::move(help);
    option_spec.default_value = std::move(default_value);
    option_spec.choices = std::move(choices);
    option_spec.dest = std::move(dest);
    return option_spec;
}

// The overload is picked by the type of the bound field. Null, which stands for an option absent
// without a default, turns into false, an empty text, an empty list or nullopt.
void assign(bool& field, const Json& value) { field = value.is_boolean() && value.get<bool>(); }
void assign(std::string& field, const Json& value) { field = value.is_string() ? value.get<std::string>() : ""; }
void assign(std::vector<std::string>& field, const Json& value) {
    // Whatever the struct's field held before is dropped, so the list is exactly what the command
    // line gave.
    field.clear();
    if (value.is_array())
        for (const Json& item : value) field.push_back(item.get<std::string>());
}
// Keeps apart what a std::string field would merge: `-title ""` gives a text that is empty, while
// no -title gives nullopt.
void assign(OptionText& field, const Json& value) {
    field = value.is_string() ? OptionText(value.get<std::string>()) : std::nullopt;
}

// The options of one command, each bound to its field of `Options`: the kind of an option decides
// the type of its field, so a flag cannot land in a text nor an option in another command's struct.
template <typename Options>
struct Fields {
    template <typename Field>
    static OptionSpec bound(OptionSpec option_spec, Field Options::*field) {
        // The store remembers which field to write, not which object; Namespace::options passes it
        // the struct later. The cast throws std::bad_any_cast when that struct is not `Options`,
        // so a handler has to ask for the struct its command's table was built with.
        option_spec.store = [field](std::any& options, const Json& value) {
            assign(std::any_cast<Options&>(options).*field, value);
        };
        return option_spec;
    }
    static OptionSpec flag(std::vector<std::string> names, std::string help, bool Options::*field) {
        return bound(flag_spec(std::move(names), std::move(help)), field);
    }
    // A value option without a default: absent when not given.
    static OptionSpec value(std::vector<std::string> names, std::string help, OptionText Options::*field,
                            std::vector<std::string> choices = {}, std::string dest = "") {
        return bound(value_spec(std::move(names), std::move(help), std::nullopt, std::move(choices), std::move(dest)),
                     field);
    }
    // The overload for options with a default. The field is a plain std::string, because with a
    // default there is no absent case to tell apart.
    static OptionSpec value(std::vector<std::string> names, std::string help, std::string default_value,
                            std::vector<std::string> choices, std::string Options::*field) {
        return bound(value_spec(std::move(names), std::move(help), std::move(default_value), std::move(choices)), field);
    }
    // Output mode and column list of the listings.
    static OptionSpec pretty() { return flag({"-p", "--pretty"}, "show in pretty format", &Options::pretty); }
    static OptionSpec json() { return flag({"-j", "--json"}, "show in json format", &Options::json); }
    // -c of a listing: a comma-separated choice among the listing's column titles.
    template <size_t N>
    static OptionSpec columns(const std::array<const char*, N>& titles) {
        OptionSpec option_spec = value_spec({"-c", "--columns"}, "only show specific columns", "");
        // Suggestions and not choices: store_value compares the whole value with each choice, so a
        // list of two titles joined by a comma would match none of them.
        option_spec.suggestions.assign(titles.begin(), titles.end());
        option_spec.comma_list = true;
        // `bound` deduces the field's type and takes no pointer to a member of a base class. The
        // cast turns such a pointer into one to a member of `Options`, so the struct may inherit
        // the field.
        return bound(std::move(option_spec), static_cast<std::string Options::*>(&Options::columns));
    }
    // -limit of a listing: at most N items, the first N of what it would show.
    static OptionSpec limit() {
        OptionSpec option_spec = value_spec({"-limit"}, "show at most LIMIT items");
        // The limit stays a text and has no upper bound here, so code that turns it into a number
        // has to allow for a long row of digits.
        option_spec.positive_integer = true;
        return bound(std::move(option_spec), static_cast<OptionText Options::*>(&Options::limit));
    }
    // A positional argument, required.
    static OptionSpec positional(std::string name, std::string help, OptionText Options::*field) {
        OptionSpec option_spec = value_spec({std::move(name)}, std::move(help));
        // A positional is matched by its place and not by its name: next_positional hands out
        // plain words in the order of registration. Being required, it is reported by
        // check_required when no word is left for it.
        option_spec.positional = true;
        option_spec.required = true;
        return bound(std::move(option_spec), field);
    }
    // A key=value option given any number of times.
    static OptionSpec key_values(std::vector<std::string> names, std::string help,
                                 std::vector<std::string> Options::*field) {
        OptionSpec option_spec = value_spec(std::move(names), std::move(help));
        // `repeatable` makes store_value collect the values in a list, and `key_value` makes it
        // check each of them for a non-empty key. Without the first, a second -f would replace the
        // first one.
        option_spec.repeatable = true;
        option_spec.key_value = true;
        return bound(std::move(option_spec), field);
    }
    static OptionSpec show() { return flag({"-show"}, "show request results", &Options::show); }
    // Shares its names and its field with json() and differs in the help text. A command takes one
    // of the two, as find_option answers with the first match.
    static OptionSpec view_json() {
        return flag({"-j", "--json"}, "view: the item and its comments as one JSON object", &Options::json);
    }
    static OptionSpec web() { return flag({"-web"}, "view: open the item in the browser", &Options::web); }
};

// This and the wrappers below take a spec by value and hand it back changed, so they can be nested
// in any order. Each touches its own members and leaves the binding to the field alone.
OptionSpec required(OptionSpec option_spec) {
    option_spec.required = true;
    return option_spec;
}

// The parser does not enforce suggestions. The -state of `pull` therefore accepts any UTF-8 text,
// where the -state of `show pr` refuses what is not among its choices.
OptionSpec suggesting(OptionSpec option_spec, std::vector<std::string> suggestions) {
    option_spec.suggestions = std::move(suggestions);
    return option_spec;
}

// Makes check_in_path test the value before it is stored. A full_name may be empty, which counts
// as not given; an empty value of another kind goes to the test like any other.
OptionSpec in_path(OptionSpec option_spec, PathValue kind = PathValue::segment) {
    option_spec.in_path = kind;
    return option_spec;
}

// Lets the value start with '#' or be a web address. It does not ask for digits: `pull` adds
// whole_number for that, and `issue` does without.
OptionSpec numbered(OptionSpec option_spec) {
    option_spec.number = true;
    return option_spec;
}

// Refuses signs, letters and zero. Together with numbered it still lets a web address in, since
// store_value returns early for one and leaves it to the level's filler.
OptionSpec whole_number(OptionSpec option_spec) {
    option_spec.positive_integer = true;
    return option_spec;
}

// The old word is accepted and stored as the new one. It stays out of the choices, so an error
// message that lists them does not offer it.
OptionSpec with_old_spelling(OptionSpec option_spec, std::string old, std::string now) {
    option_spec.old_spellings.emplace_back(std::move(old), std::move(now));
    return option_spec;
}

CommandTable leaf(std::string word, std::string help, std::vector<OptionSpec> options,
                  std::vector<NeededOptions> needs = {}) {
    // The two empty texts and the empty list stand for a group of subcommands, which a leaf does
    // not have.
    return CommandTable{std::move(word), std::move(help), std::move(options), "", "", {}, std::move(needs)};
}

// What each word of -cmd puts into its request's address, and what the service refuses a request
// without. An issue's number is known to its owner alone (no -repo in the address); a created
// issue's -repo goes into the body, where the service does without it.
// (Functions rather than tables of namespace scope: the grammar may be built during another file's
// static initialisation.)
std::vector<NeededOptions> issue_needs() {
    // The names have to be spelled as in issue_table. check_needs looks each one up among the
    // options of the level and counts an unknown name as missing, so a misspelled one would make
    // its command impossible to run.
    return {
        {{IssuesCommand::CREATE}, {"-user", "-title"}},
        {{IssuesCommand::UPDATE, IssuesCommand::CLOSE, IssuesCommand::OPEN}, {"-user", "-number"}},
        {{IssuesCommand::GET, IssuesCommand::VIEW}, {"-user", "-repo", "-number"}},
        {{IssuesCommand::COMMENT}, {"-user", "-repo", "-number"}},
    };
}

std::vector<NeededOptions> pull_needs() {
    // Reviewing and testing are the two words that also need -state. A new pull request has no
    // number yet and needs its title and both branches instead.
    return {
        {{PullsCommand::CREATE}, {"-user", "-repo", "-title", "-head", "-base"}},
        {{PullsCommand::UPDATE, PullsCommand::CLOSE, PullsCommand::OPEN, PullsCommand::MERGE, PullsCommand::GET,
          PullsCommand::VIEW},
         {"-user", "-repo", "-number"}},
        {{PullsCommand::REVIEW, PullsCommand::TEST}, {"-user", "-repo", "-number", "-state"}},
        {{PullsCommand::COMMENT, PullsCommand::DIFF, PullsCommand::CHECKOUT}, {"-user", "-repo", "-number"}},
    };
}

CommandTable config_table() {
    using F = Fields<ConfigOptions>;
    // None of the three has a default, so the handler can tell an option that was left out from
    // one that was given. The help names the first entry of api_type_names() as the fallback, so a
    // change in that list's order changes this text too.
    return leaf("config", "store the access token",
                {F::value({"-token"}, "access token; without it, -api-type switches to the type's stored token",
                          &ConfigOptions::token),
                 F::value({"-api-type"}, "api type; default: the stored one, else " + api_type_names().front(),
                          &ConfigOptions::api_type, api_type_names()),
                 F::value({"-storage"}, "where the token goes; default: the keyring when one answers, else the file",
                          &ConfigOptions::storage, {TokenStorage::KEYRING, TokenStorage::FILE})});
}

CommandTable show_project_table() {
    using F = Fields<ShowProjectOptions>;
    using O = ShowProjectOptions;
    // -s has a default among its choices, while -d falls back to an empty text. Both fields are
    // plain strings, so a direction that was not given reads as empty and not as nullopt.
    return leaf("proj", "show project",
                {F::flag({"-create"}, "only show my create project", &O::create), F::pretty(), F::json(),
                 with_old_spelling(F::value({"-s", "--sort"}, "sort rules", Sort::FULL_NAME,
                                            {Sort::FULL_NAME, Sort::CREATED, Sort::UPDATED, Sort::PUSHED}, &O::sort),
                                   Sort::PUSHD, Sort::PUSHED),
                 // The empty default sends no direction; it is accepted as a value but not offered.
                 F::value({"-d", "--direction"}, "sort rules", "", {Sort::DESC, Sort::ASC}, &O::direction),
                 F::columns(PROJECT_TITLES), F::limit()});
}

CommandTable show_issues_table() {
    using F = Fields<ShowIssuesOptions>;
    using O = ShowIssuesOptions;
    // Apart from -limit, the options that take a value have a default here, so a missing limit is
    // the one absent case the handler has to deal with.
    return leaf("issue", "show issues",
                {F::flag({"-kestrune"}, "only show issues in Kestrune enterprise", &O::kestrune),
                 F::value({"-filter"}, "filter issues: all, assigned or created", IssueFilter::ALL,
                          {IssueFilter::ALL, IssueFilter::ASSIGNED, IssueFilter::CREATED}, &O::filter),
                 F::pretty(), F::json(),
                 F::value({"-s", "--sort"}, "sort rules", Sort::CREATED, {Sort::CREATED, Sort::UPDATED}, &O::sort),
                 F::value({"-d", "--direction"}, "sort rules", Sort::DESC, {Sort::DESC, Sort::ASC}, &O::direction),
                 F::columns(ISSUE_COLUMNS),
                 F::value({"-state"}, "issue state", IssueState::ALL,
                          {IssueState::ALL, IssueState::OPEN, IssueState::CLOSED, IssueState::PROGRESSING,
                           IssueState::REJECTED},
                          &O::state), F::limit()});
}

CommandTable show_pull_request_table() {
    using F = Fields<ShowPullRequestOptions>;
    using O = ShowPullRequestOptions;
    // -name is kept under the destination `repo_name`, given explicitly, and lands in the field of
    // that name. As a full_name it may be empty, which means no repository was chosen.
    return leaf("pr", "show pull request",
                {F::flag({"-kestrune"}, "only show pr in Kestrune enterprise", &O::kestrune),
                 in_path(F::value({"-name"}, "repository, as owner/name", &O::repo_name, {}, "repo_name"), PathValue::full_name),
                 F::value({"-category"}, "PR owner category", PRCategory::ALL,
                          {PRCategory::ALL, PRCategory::AUTHOR, PRCategory::ASSIGNEE, PRCategory::TESTER}, &O::category),
                 F::value({"-state"}, "PR state", PRState::ALL,
                          {PRState::ALL, PRState::OPEN, PRState::CLOSED, PRState::MERGED}, &O::state),
                 F::pretty(),
                 F::json(), F::columns(PULL_REQUEST_COLUMNS), F::limit()});
}

CommandTable show_repos_table() {
    using F = Fields<ShowReposOptions>;
    // -owner is held to its two choices, so another owner is refused by the parser before a
    // request can be made.
    return leaf("repo", "show repos",
                {F::value({"-owner"}, "repo owner", KESTRUNE, {KESTRUNE, SRC_KESTRUNE}, &ShowReposOptions::owner),
                 F::pretty(), F::json(), F::columns(REPO_TITLES), F::limit()});
}

CommandTable fork_table() {
    using F = Fields<ForkOptions>;
    using O = ForkOptions;
    // A fork cannot do without its source, whatever else is given, so -user and -repo are marked
    // as required outright. `issue` and `pull` need different options for different words and use
    // a list of needs instead.
    return leaf("fork", "fork repos",
                {in_path(required(F::value({"-user"}, "source repo user name", &O::user))),
                 in_path(required(F::value({"-repo"}, "source repo name", &O::repo))),
                 F::value({"-org"}, "organization path", &O::org), F::value({"-name"}, "repo name after fork", &O::name),
                 F::value({"-path"}, "repo path after fork", &O::path), F::show()});
}

CommandTable issue_table() {
    using F = Fields<IssueOptions>;
    using O = IssueOptions;
    // -cmd is the one option required outright; what else must be given depends on its word.
    // issue_needs() is used twice, for the help of -cmd and for the check after parsing, so what
    // the user reads and what is enforced come from one list.
    return leaf("issue", "manage issues",
                {required(F::value({"-cmd"}, needs_help("issue command", issue_needs()), &O::cmd,
                                    {IssuesCommand::CREATE, IssuesCommand::UPDATE, IssuesCommand::CLOSE,
                                     IssuesCommand::OPEN, IssuesCommand::GET, IssuesCommand::COMMENT, IssuesCommand::VIEW})),
                 in_path(F::value({"-user"}, "source repo user name", &O::user)),
                 in_path(F::value({"-repo"}, "source repo name", &O::repo)),
                 F::value({"-title"}, "issue title", &O::title),
                 numbered(in_path(F::value({"-number"}, "issue number, no need to add #, or the issue's web address",
                                           &O::number))),
                 F::value({"-body"}, "issue body; of a comment: its text, - to read it from standard input", &O::body),
                 F::show(), F::view_json(), F::web()},
                issue_needs());
}

CommandTable pull_table() {
    using F = Fields<PullOptions>;
    using O = PullOptions;
    // As with `issue`, one list of needs serves both the help and the check. The number has to be
    // digits or a web address here, and -branch and -name-only are accepted with any word of -cmd,
    // since the needs name what must be there and not what may.
    return leaf(
        "pull", "manage pull requests",
        {required(F::value({"-cmd"}, needs_help("PR command", pull_needs()), &O::cmd,
                           {PullsCommand::CREATE, PullsCommand::UPDATE, PullsCommand::CLOSE, PullsCommand::OPEN,
                            PullsCommand::REVIEW, PullsCommand::TEST, PullsCommand::MERGE, PullsCommand::GET,
                            PullsCommand::COMMENT, PullsCommand::DIFF, PullsCommand::CHECKOUT, PullsCommand::VIEW})),
         in_path(F::value({"-user"}, "source repo user name", &O::user)),
         in_path(F::value({"-repo"}, "source repo name", &O::repo)),
         F::value({"-title"}, "pull request title", &O::title),
         F::value({"-head"}, "PR source branch, format: branch (master) or path_with_namespace:branch (oschina/gitee:master)",
                  &O::head),
         F::value({"-base"}, "PR target branch name", &O::base),
         numbered(in_path(whole_number(
             F::value({"-number"}, "PR number, digits, or the pull request's web address", &O::number)))),
         F::value({"-body"}, "PR body; of a comment: its text, - to read it from standard input", &O::body),
         suggesting(F::value({"-state"}, "state, reset or pass", &O::state), {PullsCommand::PASS, PullsCommand::RESET}),
         F::value({"-branch"}, "checkout: the local branch; default: pr-NUMBER", &O::branch),
         F::flag({"-name-only"}, "diff: list the changed paths only", &O::name_only), F::show(), F::view_json(), F::web()},
        pull_needs());
}

CommandTable status_table() {
    // Has no options of its own, so there is no options struct to bind to.
    return leaf("status", "show the service, the token's source and whether it works", {});
}

CommandTable api_table() {
    using F = Fields<ApiOptions>;
    using O = ApiOptions;
    // These specs check one option at a time. Rules that join several, such as -paginate with a
    // write or with a page parameter, are in api_options_fault.
    return leaf("api", "send one request to any endpoint of the service's API",
                {in_path(F::positional("PATH", "the endpoint below the API's address, with an optional query", &O::path),
                         PathValue::api_path),
                 F::value({"-X", "--method"}, "the request's method", ApiMethod::GET,
                          {ApiMethod::GET, ApiMethod::POST, ApiMethod::PATCH, ApiMethod::PUT, ApiMethod::DELETE},
                          &O::method),
                 F::key_values({"-f", "--field"},
                               "a field: a text of the JSON body of a write, a query parameter of a GET; repeatable",
                               &O::fields),
                 F::flag({"-paginate"}, "GET every page and print one JSON list", &O::paginate),
                 F::flag({"-p", "--pretty"}, "print indented JSON", &O::pretty)});
}

CommandTable build_grammar() {
    CommandTable show{"show", "show repos info", {}, "show", "show repos info", {}, {}};
    // Words have to differ within one level only: `show issue` lists issues and `issue` manages
    // them, and a lookup goes through one level at a time.
    show.subcommands = {show_project_table(), show_issues_table(), show_pull_request_table(), show_repos_table()};
    CommandTable main{"vantle",
                      "vantle is used to help developers seamlessly leverage the Kestrune community infrastructure",
                      {},
                      "subcommands",
                      "",
                      {},
                      {}};
    main.subcommands = {config_table(), std::move(show), fork_table(), issue_table(), pull_table(), status_table(), api_table()};
    return main;
}

}  // namespace

namespace grammar {

const CommandTable& main_level() {
    // Built by the first call, whenever that comes, and kept for the rest of the program, so
    // references into the table stay valid. The language guards this initialisation against two
    // threads entering it at once.
    static const CommandTable table = build_grammar();
    return table;
}

// Follows the words down from the main level, so {"show", "pr"} gives the table of `show pr` and
// an empty list gives the main level itself. The result refers into the static table and needs no
// copy.
const CommandTable& command(std::initializer_list<const char*> words) {
    const CommandTable* level = &main_level();
    for (const char* word : words) {
        const auto& subcommands = level->subcommands;
        const auto it = std::find_if(subcommands.begin(), subcommands.end(),
                                     [&](const CommandTable& sub) { return sub.word == word; });
        // Words must match exactly. They come from the calling code, so one that is not found ends
        // in an exception and not in a usage message; the test also has to come before the
        // iterator is followed.
        if (it == subcommands.end()) throw std::out_of_range(std::string("no subcommand ") + word);
        level = &*it;
    }
    return *level;
}

}  // namespace grammar
