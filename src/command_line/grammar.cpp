#include "command_line/grammar.h"

#include <algorithm>
#include <stdexcept>

#include "constants/config.h"

namespace {

OptionSpec flag(std::vector<std::string> names, std::string help) {
    OptionSpec option_spec;
    option_spec.names = std::move(names);
    option_spec.flag = true;
    option_spec.help = std::move(help);
    return option_spec;
}

OptionSpec value(std::vector<std::string> names, std::string help, std::optional<std::string> default_value = {},
                 std::vector<std::string> choices = {}, std::string dest = "") {
    OptionSpec option_spec;
    option_spec.names = std::move(names);
    option_spec.help = std::move(help);
    option_spec.default_value = std::move(default_value);
    option_spec.choices = std::move(choices);
    option_spec.dest = std::move(dest);
    return option_spec;
}

OptionSpec required(OptionSpec option_spec) {
    option_spec.required = true;
    return option_spec;
}

OptionSpec suggesting(OptionSpec option_spec, std::vector<std::string> suggestions) {
    option_spec.suggestions = std::move(suggestions);
    return option_spec;
}

// -c of a listing: a comma-separated choice among the listing's column titles.
template <size_t N>
OptionSpec columns_of(const std::array<const char*, N>& titles) {
    OptionSpec option_spec = value({"-c", "--columns"}, "only show specific columns", "");
    option_spec.suggestions.assign(titles.begin(), titles.end());
    option_spec.comma_list = true;
    return option_spec;
}

CommandTable leaf(std::string word, std::string help, std::vector<OptionSpec> options) {
    return CommandTable{std::move(word), std::move(help), std::move(options), "", "", {}};
}

CommandTable build_grammar() {
    const OptionSpec pretty = flag({"-p", "--pretty"}, "show in pretty format");
    const OptionSpec json = flag({"-j", "--json"}, "show in json format");

    CommandTable config = leaf("config", "config gitee access token",
                               {required(value({"-token"}, "access token")),
                                value({"-api-type"}, "api type", "gitee", {"gitee", "gitcode"})});

    CommandTable show{"show", "show repos info", {}, "show", "show repos info", {}};
    show.subcommands = {
        leaf("proj", "show project",
             {flag({"-create"}, "only show my create project"), pretty, json,
              value({"-s", "--sort"}, "sort rules", "full_name", {"full_name", "created", "updated", "pushd"}),
              value({"-d", "--direction"}, "sort rules", "", {"", "desc", "asc"}), columns_of(PROJECT_TITLES)}),
        leaf("issue", "show issues",
             {flag({"-kestrune"}, "only show issues in Kestrune enterprise"),
              value({"-filter"}, "filte issue, all assigned or created", "all", {"all", "assigned", "created"}),
              pretty, json, value({"-s", "--sort"}, "sort rules", "created", {"created", "updated"}),
              value({"-d", "--direction"}, "sort rules", "desc", {"desc", "asc"}), columns_of(ISSUE_TITLES),
              value({"-state"}, "isue state", "all", {"all", "open", "closed", "progressing", "rejected"})}),
        leaf("pr", "show pull request",
             {flag({"-kestrune"}, "only show pr in Kestrune enterprise"),
              value({"-name"}, "repo name", std::nullopt, {}, "repo_name"),
              value({"-category"}, "PR owner catetory", "all", {"all", "author", "assignee", "tester"}),
              value({"-state"}, "PR state", "all", {"all", "open", "closed", "merged"}), pretty, json,
              columns_of(PULL_REQUEST_TITLES)}),
        leaf("repo", "show repos",
             {value({"-owner"}, "repo owner", "kestrune", {"kestrune", "src-kestrune"}), pretty, json,
              columns_of(REPO_TITLES)}),
    };

    CommandTable fork = leaf("fork", "fork repos",
                             {required(value({"-user"}, "source repo user name")),
                              required(value({"-repo"}, "source repo name")), value({"-org"}, "organization path"),
                              value({"-name"}, "repo name after fork"), value({"-path"}, "repo path after fork"),
                              flag({"-show"}, "show request results")});

    CommandTable issue = leaf(
        "issue", "manage issues",
        {required(value({"-cmd"}, "issue command", std::nullopt, {"create", "update", "close", "open", "get"})),
         value({"-user"}, "source repo user name"), value({"-repo"}, "source repo name"),
         value({"-title"}, "issue title"), value({"-number"}, "issue number, no need to add #"),
         value({"-body"}, "issue body"), flag({"-show"}, "show request results")});

    CommandTable pull = leaf(
        "pull", "manage pull requests",
        {required(value({"-cmd"}, "PR command", std::nullopt,
                        {"create", "update", "close", "open", "review", "test", "merge", "get"})),
         value({"-user"}, "source repo user name"), value({"-repo"}, "source repo name"),
         value({"-title"}, "issue title"),
         value({"-head"}, "PR source branch, format: branch (master)or path_with_namespace:branch (oschina/gitee:master)"),
         value({"-base"}, "PR target branch name"), value({"-number"}, "PR number"), value({"-body"}, "PR body"),
         suggesting(value({"-state"}, "state, reset or pass"), {PullsCommand::PASS, PullsCommand::RESET}),
         flag({"-show"}, "show request results")});

    CommandTable main{"vantle",
                      "vantle is used to help developers seamlessly leverage the Kestrune community infrastructure",
                      {},
                      "subcommands",
                      "",
                      {}};
    main.subcommands = {std::move(config), std::move(show), std::move(fork), std::move(issue), std::move(pull)};
    return main;
}

}  // namespace

namespace grammar {

const CommandTable& main_level() {
    static const CommandTable table = build_grammar();
    return table;
}

const CommandTable& command(std::initializer_list<const char*> words) {
    const CommandTable* level = &main_level();
    for (const char* word : words) {
        const auto& subcommands = level->subcommands;
        const auto it = std::find_if(subcommands.begin(), subcommands.end(),
                                     [&](const CommandTable& sub) { return sub.word == word; });
        if (it == subcommands.end()) throw std::out_of_range(std::string("no subcommand ") + word);
        level = &*it;
    }
    return *level;
}

}  // namespace grammar
