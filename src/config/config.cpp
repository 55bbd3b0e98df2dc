#include "config/config.h"

#include <iostream>
#include <regex>
#include <stdexcept>

#include "constants/config.h"
#include "utils/common.h"
#include "utils/exception.h"

Config::Config(std::string token_, std::string api_type_, Context& ctx)
    : token(std::move(token_)), api_type(std::move(api_type_)), ctx_(ctx) {}

namespace {

// "-token -" reads the token from the first line of standard input, which keeps it out of the
// shell's history and the process list.
std::string token_from_stdin() {
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) throw BaseCustomException("no token on standard input");
    return line;
}

}  // namespace

void Config::run() {
    static const std::regex kGiteeToken("^[0-9a-f]{32}$");
    const std::string text = token == "-" ? token_from_stdin() : token;
    if (api_type == GITEE && !std::regex_match(text, kGiteeToken)) throw BaseCustomException("bad token format");
    Json& conf = ctx_.user_conf.conf();
    if (!conf.is_object())
        throw std::runtime_error("cannot store the token: " + ctx_.user_conf.config_path().string() +
                                 " does not hold a map at its top level; the file was left unchanged");
    Json updated = conf;
    updated["token"] = base64_encode(text);
    updated["api_type"] = api_type;
    std::swap(conf, updated);
    try {
        ctx_.user_conf.write_yaml();
    } catch (...) {
        std::swap(conf, updated);
        throw;
    }
}
