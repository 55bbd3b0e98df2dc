/*
 * Connects the grammar tables to the code that runs each subcommand. The constructor builds the
 * main parser, then registers one parser per command through add_command, pairing its table with a
 * static _run_ handler. After parsing, BaseParser::execute calls the handler of the chosen
 * command, which takes its typed options out of the Namespace, builds the command object and calls
 * run() on it. The show words hang one level deeper, under a group of their own.
 */
#include "command_line/parsers/client_parser.h"

#include "api_call/api_command.h"
#include "api_call/api_request.h"
#include "command_line/grammar.h"
#include "command_line/where_you_stand.h"
#include "config/config.h"
#include "manager/fork.h"
#include "manager/issue.h"
#include "manager/pull.h"
#include "show/issues.h"
#include "show/project.h"
#include "show/pull_requests.h"
#include "show/repos.h"
#include "status/status.h"
#include "terminal/streams.h"

namespace {

// Registers one subcommand of a table under `group`, with its options and handler.
ArgumentParser& add_command(SubparserGroup& group, const CommandTable& table, Handler handler) {
    // The new parser is returned by reference so that a caller can configure it further, as the
    // issue and pull commands do with set_fill.
    ArgumentParser& parser = group.add_parser(table.word, table.help);
    for (const auto& option : table.options) parser.add_argument(option);
    parser.set_needs(table.needs);
    parser.set_defaults(std::move(handler));
    return parser;
}

// -user, -repo and -number of an issue or pull request from where the user stands.
Filler standing(const char* kind, Context& ctx) {
    // Both lambdas hold ctx by reference, so the context has to outlive the parser that keeps this
    // filler. The configuration is read when the first lambda runs, not when the command is
    // registered.
    return where_you_stand(
        kind,
        [&ctx] {
            const Json web = ctx.conf.get("html_url", "", "", false);
            // A value that is not a string becomes an empty one, because get<std::string>() would
            // throw on it.
            return web.is_string() ? web.get<std::string>() : std::string();
        },
        [&ctx](const std::string& line) { ctx.output.tell(Output::shown(line) + "\n"); });
}

}  // namespace

ClientParser::ClientParser(const CommonParser& common_parser, Context& ctx) : BaseParser(common_parser, ctx) {
    const CommandTable& main_level = grammar::main_level();
    // Both texts have to be set before _get_main_parser, which passes them to the ArgumentParser
    // it creates.
    command_name = main_level.word;
    main_description = main_level.help;
    main_parser = _get_main_parser();
    // Every _add_ method below dereferences action, and the four show commands dereference
    // show_action, so each pointer has to be assigned before the calls that use it.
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
    _add_status_parser();
    _add_api_parser();
}

void ClientParser::_add_config_parser() {
    // grammar::command throws for an unknown path, so a word renamed in the tables but not here
    // makes the constructor fail instead of dropping the command.
    add_command(*action, grammar::command({"config"}), _run_config_access_token);
}

SubparserGroup& ClientParser::_add_show_parser() {
    const CommandTable& show = grammar::command({"show"});
    // This level does not go through add_command: it gets no handler of its own, and options or
    // needs added to its table would not be registered here.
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

void ClientParser::_add_issues_parser() {
    // The kind is the plural "issues", unlike the command word "issue"; the two strings are not
    // interchangeable.
    add_command(*action, grammar::command({"issue"}), _run_issue).set_fill(standing("issues", ctx_));
}

void ClientParser::_add_pulls_parser() {
    add_command(*action, grammar::command({"pull"}), _run_pull).set_fill(standing("pulls", ctx_));
}

void ClientParser::_add_status_parser() { add_command(*action, grammar::command({"status"}), _run_status); }

void ClientParser::_add_api_parser() { add_command(*action, grammar::command({"api"}), _run_api); }

void ClientParser::_run_config_access_token(const Namespace& args, Context& ctx) {
    // The type named here has to be the options struct that this command's table fills; the
    // handlers below follow the same rule.
    const auto options = args.options<ConfigOptions>();
    Config(options, ctx).run();
}

void ClientParser::_run_show_project(const Namespace& args, Context& ctx) {
    Project(args.options<ShowProjectOptions>(), ctx).run();
}

void ClientParser::_run_show_issues(const Namespace& args, Context& ctx) {
    Issues(args.options<ShowIssuesOptions>(), ctx).run();
}

void ClientParser::_run_show_pull_request(const Namespace& args, Context& ctx) {
    PullRequests(args.options<ShowPullRequestOptions>(), ctx).run();
}

void ClientParser::_run_show_repos(const Namespace& args, Context& ctx) {
    Repos(args.options<ShowReposOptions>(), ctx).run();
}

void ClientParser::_run_fork(const Namespace& args, Context& ctx) { Fork(args.options<ForkOptions>(), ctx).run(); }

void ClientParser::_run_issue(const Namespace& args, Context& ctx) { Issue(args.options<IssueOptions>(), ctx).run(); }

void ClientParser::_run_pull(const Namespace& args, Context& ctx) { Pull(args.options<PullOptions>(), ctx).run(); }

// The Namespace stays unnamed because this command reads no options.
void ClientParser::_run_status(const Namespace&, Context& ctx) { Status(ctx).run(); }

// Options that the grammar accepts one by one but not together end the run as a rejected command
// line does.
void ClientParser::_run_api(const Namespace& args, Context& ctx) {
    const auto options = args.options<ApiOptions>();
    // An empty text means the options fit together. The check comes before ApiCommand is built, so
    // a refused combination never reaches run().
    const std::string fault = api_options_fault(options);
    if (!fault.empty()) {
        write_to_stream("vantle api: error: " + fault + "\n", Stream::err);
        throw ParserExit{2};
    }
    ApiCommand(options, ctx).run();
}
