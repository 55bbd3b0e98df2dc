#include "manager/issue.h"

#include <map>
#include <stdexcept>

#include "constants/vocabulary.h"
#include "api/address.h"
#include "api/token.h"

namespace {

}  // namespace

Issue::Issue(const IssueOptions& options, Context& ctx) : ManagerBase(options, ctx), options_(options) {}

void Issue::run() {
    // Each word's operation, and what a terminal is told it did (nothing for a read).
    struct Word {
        std::string (Issue::*operation)();
        const char* done;
    };
    static const std::map<std::string, Word> words = {
        {IssuesCommand::CREATE, {&Issue::_create_issue, "created issue"}},
        {IssuesCommand::UPDATE, {&Issue::_update_issue, "updated issue"}},
        {IssuesCommand::CLOSE, {&Issue::_close_issue, "closed issue"}},
        {IssuesCommand::OPEN, {&Issue::_open_issue, "reopened issue"}},
        {IssuesCommand::GET, {&Issue::_get_issue, ""}},
    };
    const std::string cmd = _address_text(options_.cmd);
    const auto it = words.find(cmd);
    if (it == words.end()) throw std::invalid_argument("unknown issue command: " + cmd);
    // A created issue has no number to look it up by: the listing of created issues shows it.
    const std::string look = cmd == IssuesCommand::CREATE
                                 ? "vantle show issue -filter created"
                                 : _command_line("issue -cmd get", {{"user", options_.user},
                                                                    {"repo", options_.repo},
                                                                    {"number", options_.number}});
    const std::string result = _made([&] { return (this->*it->second.operation)(); }, look);
    _show_result(result);
    // What was created has no number of the command line.
    _tell_done(it->second.done, result, true, cmd == IssuesCommand::CREATE ? std::nullopt : options_.number);
}

std::string Issue::_create_issue() {
    return ctx_.requests_api.requests_post(_address("repos_user_issues", {options_.user}), _issue_body());
}

std::string Issue::_update_issue() { return _patch_issue(); }

std::string Issue::_close_issue() { return _patch_issue(std::string(rules().close_state)); }

std::string Issue::_open_issue() { return _patch_issue(std::string(rules().open_state)); }

std::string Issue::_get_issue() {
    const std::string address = _address("user_repo_issues_number", {options_.user, options_.repo, options_.number}, _token_query());
    return ctx_.requests_api.requests_get_json_text(address);
}

std::string Issue::_patch_issue(const std::string& state) {
    return ctx_.requests_api.requests_patch(_address("user_issues_number", {options_.user, options_.number}), _issue_body(state));
}

// Issue writes carry the token in the body for every API type.
Json Issue::_issue_body(const std::string& state) const {
    Json body = Json::object();
    place_token(body, _token());
    body["repo"] = _option(options_.repo);
    body["title"] = _option(options_.title);
    if (!state.empty()) body["state"] = state;
    if (_given(options_.body)) body["body"] = _option(options_.body);
    return body;
}
