#include "config/config.h"

#include <regex>
#include <stdexcept>

#include "constants/config.h"
#include "utils/common.h"
#include "utils/exception.h"

Config::Config(std::string token_, std::string api_type_, Context& ctx)
    : token(std::move(token_)), api_type(std::move(api_type_)), ctx_(ctx) {}

void Config::run() {
    static const std::regex kGiteeToken("^[0-9a-f]{32}$");
    if (api_type == GITEE && !std::regex_match(token, kGiteeToken)) throw BaseCustomException("bad token format");
    Json& conf = ctx_.user_conf.conf();
    if (!conf.is_object())
        throw std::runtime_error("cannot store the token: " + ctx_.user_conf.config_path().string() +
                                 " does not hold a map at its top level; the file was left unchanged");
    Json updated = conf;
    updated["token"] = base64_encode(token);
    updated["api_type"] = api_type;
    std::swap(conf, updated);
    try {
        ctx_.user_conf.write_yaml();
    } catch (...) {
        std::swap(conf, updated);
        throw;
    }
}
