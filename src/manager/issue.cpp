#include "manager/issue.h"

#include <map>
#include <stdexcept>

#include "constants/vocabulary.h"
#include "manager/item_view.h"

Issue::Issue(const IssueOptions& options, Context& ctx) : ManagerBase(options, ctx), options_(options) {}

void Issue::run() {
    // Each word's operation, and what a terminal is told it did (nothing for a read). A new word is
    // a row here: its operation may be written in place.
    struct Word {
        std::string (*operation)(Issue&);
        const char* done;
    };
    static const std::map<std::string, Word> words = {
        {IssuesCommand::CREATE, {[](Issue& issue) { return issue._create_issue(); }, "created issue"}},
        {IssuesCommand::UPDATE, {[](Issue& issue) { return issue._update_issue(); }, "updated issue"}},
        {IssuesCommand::CLOSE, {[](Issue& issue) { return issue._close_issue(); }, "closed issue"}},
        {IssuesCommand::OPEN, {[](Issue& issue) { return issue._open_issue(); }, "reopened issue"}},
        {IssuesCommand::GET, {[](Issue& issue) { return issue._get_issue(); }, ""}},
        {IssuesCommand::COMMENT, {[](Issue& issue) { return issue._comment_issue(); }, "commented"}},
    };
    const std::string cmd = _address_text(options_.cmd);
    if (cmd == IssuesCommand::VIEW)
        return ItemView(ItemView::Kind::issue, _values({options_.user, options_.repo, options_.number}), options_, ctx_)
            .run();
    const auto it = words.find(cmd);
    if (it == words.end()) throw std::invalid_argument("unknown issue command: " + cmd);
    // A created issue has no number to look it up by: the listing of created issues shows it.
    const std::string look = cmd == IssuesCommand::CREATE    ? "vantle show issue -filter created"
                             : cmd == IssuesCommand::COMMENT ? _comments_look("issues", {options_.user, options_.repo, options_.number})
                                                             : _command_line("issue -cmd get", {{"user", options_.user},
                                                                                                {"repo", options_.repo},
                                                                                                {"number", options_.number}});
    const std::string result = _made([&] { return it->second.operation(*this); }, look);
    _show_result(result);
    // What was created has no number of the command line; a comment is named by its address alone.
    _tell_done(it->second.done, result, cmd != IssuesCommand::COMMENT,
               cmd == IssuesCommand::CREATE ? std::nullopt : options_.number);
}

std::string Issue::_create_issue() {
    return ctx_.service.write(Service::Write::post, "repos_user_issues", _values({options_.user}), _issue_body(),
                              Service::TokenIn::body);
}

std::string Issue::_update_issue() { return _patch_issue(); }

std::string Issue::_close_issue() { return _patch_issue(std::string(rules().close_state)); }

std::string Issue::_open_issue() { return _patch_issue(std::string(rules().open_state)); }

std::string Issue::_get_issue() {
    return _get("user_repo_issues_number", {options_.user, options_.repo, options_.number});
}

std::string Issue::_comment_issue() {
    return _comment("user_repo_issues_comments", {options_.user, options_.repo, options_.number}, options_.body,
                    "issue " + _address_text(options_.number) + " of " + _address_text(options_.user) + "/" +
                        _address_text(options_.repo));
}

std::string Issue::_patch_issue(const std::string& state) {
    return ctx_.service.write(Service::Write::patch, "user_issues_number", _values({options_.user, options_.number}),
                              _issue_body(state), Service::TokenIn::body);
}

// Issue writes carry the token in the body for every API type.
Json Issue::_issue_body(const std::string& state) const {
    Json body = Json::object();
    ctx_.service.token_field(body, Service::TokenIn::body);
    body["repo"] = _option(options_.repo);
    body["title"] = _option(options_.title);
    if (!state.empty()) body["state"] = state;
    if (_given(options_.body)) body["body"] = _option(options_.body);
    return body;
}
