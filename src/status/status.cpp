#include "status/status.h"

#include <chrono>

#include "api/address.h"
#include "api/answer.h"
#include "api/token.h"
#include "conf_store/conf_values.h"
#include "conf_store/service_rules.h"
#include "constants/vocabulary.h"
#include "exception.h"
#include "terminal/streams.h"
#include "text/base64.h"
#include "text/visible_text.h"

namespace {

const std::string kNextStep = "store a new token with `vantle config -token -`";

// The API type as the run branches on it: only "gitee" is gitee.
std::string branch_of(const ReadConfYaml& user_conf, const EnvironmentSettings& environment) {
    if (!environment.api_type.empty()) return std::string(rules_for(environment.api_type).name);
    const Json stored = user_conf.get("api_type", "", "", false);
    return std::string(rules_for(stored.is_string() ? stored.get<std::string>() : "").name);
}

// Writes what was found so far, then ends the run with `error`.
[[noreturn]] void fail_after(const std::string& out, std::exception_ptr error) {
    write_to_stream(out, Stream::out);
    std::rethrow_exception(error);
}

}  // namespace

Status::Status(Context& ctx)
    : ctx_(ctx),
      api_type(branch_of(ctx.user_conf, ctx.environment)),
      api_url(conf_text(ctx.conf.get("api_url"), "api_url")),
      html_url(conf_text(ctx.conf.get("html_url"), "html_url")) {}

void Status::run() {
    std::string out = "api type: " + api_type + "\napi address: " + visible_text(api_url) +
                      "\nweb address: " + visible_text(html_url) + "\n";
    const std::string auth = _token_source(out);
    _ask_service(auth, out);
    write_to_stream(out, Stream::out);
}

std::string Status::_token_source(std::string& out) const {
    if (!ctx_.environment.token.empty()) {
        out += std::string("token: from ") + kTokenVariable + "\n";
        return base64_encode(ctx_.environment.token);
    }
    const std::string path = visible_text(ctx_.user_conf.config_path().string());
    const Json stored = ctx_.user_conf.get("token", "", "", false);
    if (!stored.is_string() || stored.get<std::string>().empty()) {
        out += "token: none in " + path + "\n";
        fail_after(out, std::make_exception_ptr(BaseCustomException(
                            "no token: store one with `vantle config -token -`", FailureKind::configuration)));
    }
    out += "token: from " + path + "\n";
    return stored.get<std::string>();
}

void Status::_ask_service(const std::string& auth, std::string& out) const {
    RequestsApi& api = ctx_.requests_api;
    std::exception_ptr failure;
    RequestsApi::GetResult got;
    const auto start = std::chrono::steady_clock::now();
    try {
        api.use_token(decode_auth(auth));
        const std::string address = build_address(ctx_.conf, api_url, "user", {}, token_query(api.token()));
        api.start_get(address);
        got = api.next_get();
        if (!got.failure) {
            // The grammar check first: it bounds the nesting that the parse then meets.
            const CheckedAnswer checked = check_answer(std::move(got.body), api.shown_address(address));
            const Json user = Json::parse(checked.body, nullptr, false);
            if (!user.is_object() || !user.contains("login") || !user.at("login").is_string())
                throw UnreadableAnswer("the answer of " + api.shown_address(address) + " names no login");
            out += "logged in to " + api_type + " as " + visible_text(user.at("login").get<std::string>()) + "\n";
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) failure = got.failure;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const BaseCustomException& refused) {
            // The service refused the token (or the request): the next step is a new token.
            fail_after(out, std::make_exception_ptr(
                                BaseCustomException(refused.message + ": " + kNextStep, refused.kind)));
        } catch (...) {
            fail_after(out, std::current_exception());
        }
    }
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    out += "round trip: " + std::to_string(millis) + " ms over " + visible_text(got.http_version) + "\n";
    for (const std::string& line : got.rate_limit) out += "rate limit: " + visible_text(line) + "\n";
}
