#include "manager/manager_base.h"

#include "constants/config.h"
#include "api/address.h"
#include "terminal/streams.h"
#include "api/token.h"
#include "json/shown_answer.h"

ManagerBase::ManagerBase(const Json& options, Context& ctx) : CommandSettings(ctx), ctx_(ctx), options_(options) {}

void ManagerBase::_show_result(const std::string& result) const {
    const Json show = _option("show");
    if (show.is_boolean() && show.get<bool>()) write_to_stream(shown_answer(result) + "\n", Stream::out);
}

Json ManagerBase::_option(const std::string& name) const {
    if (!options_.is_object() || !options_.contains(name)) return nullptr;
    return options_.at(name);
}

bool ManagerBase::_given(const std::string& name) const {
    const Json value = _option(name);
    return !value.is_null() && value != "";
}

std::string ManagerBase::_address(const std::string& key, const std::vector<std::string>& option_names,
                                  const std::string& query) const {
    std::vector<std::string> values;
    for (const auto& name : option_names) values.push_back(address_value(_option(name)));
    return build_address(ctx_.conf, api_url, key, values, query);
}

std::string ManagerBase::_token() const { return ctx_.requests_api.decode_auth(auth); }

std::string ManagerBase::_token_query() const { return token_query(_token()); }

bool ManagerBase::_is_gitee() const { return api_type == GITEE; }
