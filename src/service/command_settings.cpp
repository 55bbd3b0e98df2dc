#include "service/command_settings.h"

#include <algorithm>
#include <stdexcept>

#include "conf_store/conf_values.h"

namespace {

// An optional count of requests/<name>; when given, an integer of at least 1.
long long requests_setting(const Json& requests, const char* name, long long fallback) {
    if (!requests.is_object() || !requests.contains(name)) return fallback;
    const Json& given = requests.at(name);
    const long long value = given.is_number_integer() ? given.get<long long>() : 0;
    if (value < 1)
        throw std::runtime_error(std::string("the setting '") + name +
                                 "' of the service profile must be an integer of at least 1");
    return value;
}

}  // namespace

CommandSettings::CommandSettings(const ReadConfYaml& conf, const Account& account) {
    api_url = conf_text(conf.get("api_url"), "api_url");
    // Required though only the request layer uses them: a profile without them is broken.
    conf.get("html_url");
    conf.get("headers");
    conf_int(conf.get("requests", "retry_times"), "retry_times");
    per_page = conf_int(conf.get("requests", "per_page"), "per_page");
    account.require_token();
    requests_ = conf.get("requests");
}

long long CommandSettings::parallel() const { return requests_setting(requests_, "parallel", 4); }

long long CommandSettings::streams() const {
    return std::min(requests_setting(requests_, "streams", kMostStreams), kMostStreams);
}
