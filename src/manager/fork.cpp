#include "manager/fork.h"
#include "api/token.h"

Fork::Fork(const Json& options, Context& ctx) : ManagerBase(options, ctx) {}

void Fork::run() { _show_result(_fork()); }

std::string Fork::_fork() {
    Json body = Json::object();
    std::string query;
    if (_is_gitee())
        place_token(body, _token());
    else
        query = _token_query();
    for (const char* name : {"name", "path"})
        if (_given(name)) body[name] = _option(name);
    if (_given("org")) body["organization"] = _option("org");
    const std::string address = _address("user_repo_forks", {"user", "repo"}, query);
    return ctx_.requests_api.requests_post(address, body);
}
