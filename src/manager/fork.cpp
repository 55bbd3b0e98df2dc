#include "manager/fork.h"
#include "api/token.h"

Fork::Fork(const ForkOptions& options, Context& ctx) : ManagerBase(options, ctx), options_(options) {}

void Fork::run() {
    const std::string result = _made([this] { return _fork(); }, "vantle show proj");
    _show_result(result);
    _tell_done("forked " + _address_text(options_.user) + "/" + _address_text(options_.repo), result, false);
}

std::string Fork::_fork() {
    Json body = Json::object();
    const std::string query = _place_write_token(body);
    if (_given(options_.name)) body["name"] = _option(options_.name);
    if (_given(options_.path)) body["path"] = _option(options_.path);
    if (_given(options_.org)) body["organization"] = _option(options_.org);
    const std::string address = _address("user_repo_forks", {options_.user, options_.repo}, query);
    return ctx_.requests_api.requests_post(address, body);
}
