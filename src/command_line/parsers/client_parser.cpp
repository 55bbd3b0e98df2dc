#include "command_line/parsers/client_parser.h"

#include <initializer_list>

#include "config/config.h"
#include "manager/fork.h"
#include "manager/issue.h"
#include "manager/pull.h"
#include "show/issues.h"
#include "show/project.h"
#include "show/pull_requests.h"
#include "show/repos.h"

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

void add_all(ArgumentParser& parser, std::initializer_list<OptionSpec> options, Handler handler) {
    for (const auto& option : options) parser.add_argument(option);
    parser.set_defaults(std::move(handler));
}

// The named values a handler passes on: the parse result's values under the given names.
Json named(const Namespace& args, std::initializer_list<const char*> names) {
    Json kwargs = Json::object();
    for (const char* name : names) kwargs[name] = args.get(name);
    return kwargs;
}

const OptionSpec kPretty = flag({"-p", "--pretty"}, "show in pretty format");
const OptionSpec kJson = flag({"-j", "--json"}, "show in json format");
const OptionSpec kColumns = value({"-c", "--columns"}, "only show specific columns", "");

}  // namespace

ClientParser::ClientParser(const CommonParser& common_parser, Context& ctx) : BaseParser(common_parser, ctx) {
    command_name = "vantle";
    main_description = "vantle is used to help developers seamlessly leverage the Kestrune community infrastructure";
    main_parser = _get_main_parser();
    action = &_get_action("subcommands");
    _add_config_parser();
    show_action = &_add_show_parser();
    _add_show_project_parser();
    _add_show_issues_parser();
    _add_show_pull_request_parser();
    _add_show_repos_parser();
    _add_forks_parser();
    _add_issues_parser();
    _add_pulls_parser();
}

void ClientParser::_add_config_parser() {
    add_all(action->add_parser("config", "config gitee access token"),
            {required(value({"-token"}, "access token")),
             value({"-api-type"}, "api type", "gitee", {"gitee", "gitcode"})},
            _run_config_access_token);
}

SubparserGroup& ClientParser::_add_show_parser() {
    ArgumentParser& show = action->add_parser("show", "show repos info");
    return show.add_subparsers("show", "show repos info");
}

void ClientParser::_add_show_project_parser() {
    add_all(show_action->add_parser("proj", "show project"),
            {flag({"-create"}, "only show my create project"), kPretty, kJson,
             value({"-s", "--sort"}, "sort rules", "full_name", {"full_name", "created", "updated", "pushd"}),
             value({"-d", "--direction"}, "sort rules", "", {"", "desc", "asc"}), kColumns},
            _run_show_project);
}

void ClientParser::_add_show_issues_parser() {
    add_all(show_action->add_parser("issue", "show issues"),
            {flag({"-kestrune"}, "only show issues in Kestrune enterprise"),
             value({"-filter"}, "filte issue, all assigned or created", "all", {"all", "assigned", "created"}),
             kPretty, kJson, value({"-s", "--sort"}, "sort rules", "created", {"created", "updated"}),
             value({"-d", "--direction"}, "sort rules", "desc", {"desc", "asc"}), kColumns,
             value({"-state"}, "isue state", "all", {"all", "open", "closed", "progressing", "rejected"})},
            _run_show_issues);
}

void ClientParser::_add_show_pull_request_parser() {
    add_all(show_action->add_parser("pr", "show pull request"),
            {flag({"-kestrune"}, "only show pr in Kestrune enterprise"),
             value({"-name"}, "repo name", std::nullopt, {}, "repo_name"),
             value({"-category"}, "PR owner catetory", "all", {"all", "author", "assignee", "tester"}),
             value({"-state"}, "PR state", "all", {"all", "open", "closed", "merged"}), kPretty, kJson, kColumns},
            _run_show_pull_request);
}

void ClientParser::_add_show_repos_parser() {
    add_all(show_action->add_parser("repo", "show repos"),
            {value({"-owner"}, "repo owner", "kestrune", {"kestrune", "src-kestrune"}), kPretty, kJson, kColumns},
            _run_show_repos);
}

void ClientParser::_add_forks_parser() {
    add_all(action->add_parser("fork", "fork repos"),
            {required(value({"-user"}, "source repo user name")), required(value({"-repo"}, "source repo name")),
             value({"-org"}, "organization path"), value({"-name"}, "repo name after fork"),
             value({"-path"}, "repo path after fork"), flag({"-show"}, "show request results")},
            _run_fork);
}

void ClientParser::_add_issues_parser() {
    add_all(action->add_parser("issue", "manage issues"),
            {required(value({"-cmd"}, "issue command", std::nullopt, {"create", "update", "close", "open", "get"})),
             value({"-user"}, "source repo user name"), value({"-repo"}, "source repo name"),
             value({"-title"}, "issue title"), value({"-number"}, "issue number, no need to add #"),
             value({"-body"}, "issue body"), flag({"-show"}, "show request results")},
            _run_issue);
}

void ClientParser::_add_pulls_parser() {
    add_all(action->add_parser("pull", "manage pull requests"),
            {required(value({"-cmd"}, "PR command", std::nullopt,
                            {"create", "update", "close", "open", "review", "test", "merge", "get"})),
             value({"-user"}, "source repo user name"), value({"-repo"}, "source repo name"),
             value({"-title"}, "issue title"),
             value({"-head"}, "PR source branch, format: branch (master)or path_with_namespace:branch (oschina/gitee:master)"),
             value({"-base"}, "PR target branch name"), value({"-number"}, "PR number"), value({"-body"}, "PR body"),
             value({"-state"}, "state, reset or pass"), flag({"-show"}, "show request results")},
            _run_pull);
}

void ClientParser::_run_config_access_token(const Namespace& args, Context& ctx) {
    Config(args.get("token").get<std::string>(), args.get("api_type").get<std::string>(), ctx).run();
}

void ClientParser::_run_show_project(const Namespace& args, Context& ctx) {
    Project(named(args, {"create", "pretty", "columns", "json", "sort", "direction"}), ctx).run();
}

void ClientParser::_run_show_issues(const Namespace& args, Context& ctx) {
    Issues(named(args, {"filter", "pretty", "columns", "json", "sort", "direction", "kestrune", "state"}), ctx).run();
}

void ClientParser::_run_show_pull_request(const Namespace& args, Context& ctx) {
    PullRequests(named(args, {"repo_name", "category", "pretty", "columns", "json", "kestrune", "state"}), ctx).run();
}

void ClientParser::_run_show_repos(const Namespace& args, Context& ctx) {
    Repos(named(args, {"owner", "pretty", "columns", "json"}), ctx).run();
}

void ClientParser::_run_fork(const Namespace& args, Context& ctx) {
    Fork(named(args, {"user", "repo", "org", "name", "path", "show"}), ctx).run();
}

void ClientParser::_run_issue(const Namespace& args, Context& ctx) {
    Issue(named(args, {"cmd", "user", "repo", "title", "number", "body", "show"}), ctx).run();
}

void ClientParser::_run_pull(const Namespace& args, Context& ctx) {
    Pull(named(args, {"cmd", "user", "repo", "title", "head", "base", "number", "state", "body", "show"}), ctx).run();
}
