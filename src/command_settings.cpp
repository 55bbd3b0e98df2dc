#include "command_settings.h"
#include "conf_store/conf_values.h"

#include "api/token.h"
#include "text/base64.h"

CommandSettings::CommandSettings(const Context& ctx) {
    const ReadConfYaml& conf = ctx.conf;
    api_url = conf_text(conf.get("api_url"), "api_url");
    html_url = conf.get("html_url");
    headers = conf.get("headers");
    times = conf_int(conf.get("requests", "retry_times"), "retry_times");
    per_page = conf_int(conf.get("requests", "per_page"), "per_page");
    // The environment's token and API type stand over the stored ones; the token keeps its stored
    // (base64) form here, so that it takes the stored token's one path into requests and messages.
    const EnvironmentSettings& environment = ctx.environment;
    auth = environment.token.empty() ? conf_text(ctx.user_conf.get("token"), "token") : base64_encode(environment.token);
    const Json type = environment.api_type.empty() ? ctx.user_conf.get("api_type", "", "", false) : Json(environment.api_type);
    api_type = type.is_string() ? type.get<std::string>() : "";
    rules_ = &rules_for(api_type);
    try {
        token_ = decode_auth(auth);
        ctx.requests_api.use_token(token_);
    } catch (...) {
        token_failure_ = std::current_exception();
    }
}
