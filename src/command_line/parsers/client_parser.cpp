#include "command_line/parsers/client_parser.h"

#include <initializer_list>

#include "command_line/grammar.h"
#include "config/config.h"
#include "manager/fork.h"
#include "manager/issue.h"
#include "manager/pull.h"
#include "show/issues.h"
#include "show/project.h"
#include "show/pull_requests.h"
#include "show/repos.h"

namespace {

// Registers one subcommand of a table under `group`, with its options and handler.
void add_command(SubparserGroup& group, const CommandTable& table, Handler handler) {
    ArgumentParser& parser = group.add_parser(table.word, table.help);
    for (const auto& option : table.options) parser.add_argument(option);
    parser.set_defaults(std::move(handler));
}

// The named values a handler passes on: the parse result's values under the given names.
Json named(const Namespace& args, std::initializer_list<const char*> names) {
    Json kwargs = Json::object();
    for (const char* name : names) kwargs[name] = args.get(name);
    return kwargs;
}

}  // namespace

ClientParser::ClientParser(const CommonParser& common_parser, Context& ctx) : BaseParser(common_parser, ctx) {
    const CommandTable& main_level = grammar::main_level();
    command_name = main_level.word;
    main_description = main_level.help;
    main_parser = _get_main_parser();
    action = &_get_action(main_level.group_title);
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
    add_command(*action, grammar::command({"config"}), _run_config_access_token);
}

SubparserGroup& ClientParser::_add_show_parser() {
    const CommandTable& show = grammar::command({"show"});
    ArgumentParser& parser = action->add_parser(show.word, show.help);
    return parser.add_subparsers(show.group_title, show.group_description);
}

void ClientParser::_add_show_project_parser() {
    add_command(*show_action, grammar::command({"show", "proj"}), _run_show_project);
}

void ClientParser::_add_show_issues_parser() {
    add_command(*show_action, grammar::command({"show", "issue"}), _run_show_issues);
}

void ClientParser::_add_show_pull_request_parser() {
    add_command(*show_action, grammar::command({"show", "pr"}), _run_show_pull_request);
}

void ClientParser::_add_show_repos_parser() {
    add_command(*show_action, grammar::command({"show", "repo"}), _run_show_repos);
}

void ClientParser::_add_forks_parser() { add_command(*action, grammar::command({"fork"}), _run_fork); }

void ClientParser::_add_issues_parser() { add_command(*action, grammar::command({"issue"}), _run_issue); }

void ClientParser::_add_pulls_parser() { add_command(*action, grammar::command({"pull"}), _run_pull); }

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
