/*
 * Declares the parser that registers the subcommands in its constructor, each with the static
 * handler that execute(), inherited from BaseParser, later dispatches to.
 */
#pragma once

#include "command_line/parsers/base_parser.h"

// The command-line frame of vantle, built from the grammar tables: config, show {proj,issue,pr,repo},
// fork, issue, pull, status, api.
class ClientParser : public BaseParser {
public:
    // The base class keeps references to both arguments, so they have to outlive this object.
    ClientParser(const CommonParser& common_parser, Context& ctx);

    // The handlers are static so that they can be stored as plain callables; all they need arrives
    // through args and ctx.
    static void _run_config_access_token(const Namespace& args, Context& ctx);
    static void _run_show_project(const Namespace& args, Context& ctx);
    static void _run_show_issues(const Namespace& args, Context& ctx);
    static void _run_show_pull_request(const Namespace& args, Context& ctx);
    static void _run_show_repos(const Namespace& args, Context& ctx);
    static void _run_fork(const Namespace& args, Context& ctx);
    static void _run_issue(const Namespace& args, Context& ctx);
    static void _run_pull(const Namespace& args, Context& ctx);
    static void _run_status(const Namespace& args, Context& ctx);
    static void _run_api(const Namespace& args, Context& ctx);

private:
    // These run once each, from the constructor; a new command needs a method here, a call there
    // and an entry in the grammar tables.
    void _add_config_parser();
    SubparserGroup& _add_show_parser();
    void _add_show_project_parser();
    void _add_show_issues_parser();
    void _add_show_pull_request_parser();
    void _add_show_repos_parser();
    void _add_forks_parser();
    void _add_issues_parser();
    void _add_pulls_parser();
    void _add_status_parser();
    void _add_api_parser();

    // Non-owning pointers to the groups that commands are added to, null until the constructor
    // sets them.
    SubparserGroup* action = nullptr;
    SubparserGroup* show_action = nullptr;
};
