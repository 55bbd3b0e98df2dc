#include "command_settings.h"
#include "conf_store/conf_values.h"

CommandSettings::CommandSettings(const Context& ctx) {
    const ReadConfYaml& conf = ctx.conf;
    api_url = conf_text(conf.get("api_url"), "api_url");
    html_url = conf.get("html_url");
    headers = conf.get("headers");
    times = conf_int(conf.get("requests", "retry_times"), "retry_times");
    per_page = conf_int(conf.get("requests", "per_page"), "per_page");
    auth = conf_text(ctx.user_conf.get("token"), "token");
    const Json type = ctx.user_conf.get("api_type", "", "", false);
    api_type = type.is_string() ? type.get<std::string>() : "";
}
