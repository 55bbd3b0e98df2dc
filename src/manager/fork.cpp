/*
 * Sends one post that forks a repository, then shows the answer and tells a terminal what was
 * done. _made adds the project listing to the message of an uncertain write.
 */
#include "manager/fork.h"

Fork::Fork(const ForkOptions& options, Context& ctx) : ManagerBase(options, ctx), options_(options) {}

void Fork::run() {
    const std::string result = _made([this] { return _fork(); }, "vantle show proj");
    _show_result(result);
    _tell_done("forked " + _address_text(options_.user) + "/" + _address_text(options_.repo), result, false);
}

std::string Fork::_fork() {
    Json body = Json::object();
    // The placement returned here is handed to write, so both agree on the token.
    const Service::TokenIn token = ctx_.service.token_field(body);
    if (_given(options_.name)) body["name"] = _option(options_.name);
    if (_given(options_.path)) body["path"] = _option(options_.path);
    if (_given(options_.org)) body["organization"] = _option(options_.org);
    return ctx_.service.write(Service::Write::post, "user_repo_forks", _values({options_.user, options_.repo}), body,
                              token);
}
