/*
 * Builds a report in one string, from local settings first and the service's answer last, and
 * writes it once. The steps append to that shared string; when the token lookup or the request
 * fails, the lines gathered so far are still printed before the error ends the run. A missing
 * token therefore stops the run before the user request is sent.
 */
#include "status/status.h"

#include <chrono>

#include "api/answer.h"
#include "conf_store/conf_values.h"
#include "constants/vocabulary.h"
#include "exception.h"
#include "text/display_cut.h"

namespace {

const std::string kNextStep = "store a new token with `vantle config -token -`";

// What the keyring answered when it held no token, in status's own words.
std::string keyring_words(std::optional<KeyringAnswer::State> answer) {
    // With no answer to report, the line simply ends at the token file's path.
    if (!answer) return "";
    if (*answer == KeyringAnswer::State::absent) return ", nor in the keyring";
    if (*answer == KeyringAnswer::State::timed_out) return ", and the keyring did not answer in time";
    return ", and no keyring answered";
}

}  // namespace

Status::Status(Context& ctx)
    : ctx_(ctx),
      api_type(ctx.account.rules().name),
      api_url(conf_text(ctx.conf.get("api_url"), "api_url")),
      html_url(conf_text(ctx.conf.get("html_url"), "html_url")) {}

void Status::run() {
    std::string out = "api type: " + api_type + "\napi address: " + _shown(api_url) +
                      "\nweb address: " + _shown(html_url) + "\nprofile: " + _shown(ctx_.conf.config_path().string()) +
                      "\n";
    if (!ctx_.own_profile.empty()) out += "own profile: " + _shown(ctx_.own_profile.string()) + "\n";
    _token_source(out);
    _ask_service(out);
    ctx_.output.out(out);
}

// Each value on a line of its own, cut where it would fill a screen: what is pasted into a bug report
// stays readable.
std::string Status::_shown(const std::string& text) const {
    static constexpr size_t kLongestValue = 1024;
    static constexpr long long kWidestValue = 200;
    // Hiding comes before cutting: a token cut in half might no longer be recognised, and its
    // first part would be shown.
    return cut_for_display(Output::shown(ctx_.service.hide(text)), kLongestValue, kWidestValue);
}

[[noreturn]] void Status::_fail_after(const std::string& out, const std::exception_ptr& error) const {
    ctx_.output.out(out);
    std::rethrow_exception(error);
}

void Status::_token_source(std::string& out) const {
    const Account& account = ctx_.account;
    const Account::TokenSource source = account.token_source();
    if (source == Account::TokenSource::environment) {
        out += std::string("token: from ") + kTokenVariable + "\n";
        return;
    }
    if (source == Account::TokenSource::keyring) {
        out += "token: from the keyring (its item \"vantle: access token for " + api_type + "\")\n";
        return;
    }
    const std::string path = Output::shown(account.token_file().string());
    if (source == Account::TokenSource::none) {
        out += "token: none in " + path + keyring_words(account.keyring_answer()) + "\n";
        // This call does not return, so the last line of the method is not reached without a
        // token.
        _fail_after(out, std::make_exception_ptr(BaseCustomException(
                             "no token: store one with `vantle config -token -`", FailureKind::configuration)));
    }
    out += "token: from " + path + "\n";
}

void Status::_ask_service(std::string& out) const {
    std::exception_ptr failure;
    RequestsApi::GetResult got;
    // The clock runs until the answer is checked and parsed, so the figure is slightly more than
    // the time on the network.
    const auto start = std::chrono::steady_clock::now();
    try {
        const std::string address = ctx_.service.user_address();
        // Kept outside the try block because its HTTP version and rate-limit lines are read after
        // it; only the body is moved away below.
        got = ctx_.service.get(address);
        // The grammar check first: it bounds the nesting that the parse then meets.
        const CheckedAnswer checked = check_answer(std::move(got.body), ctx_.service.shown_address(address));
        // With exceptions off, text that does not parse gives a discarded value, which is no
        // object and so ends in the same error as a missing login.
        const Json user = Json::parse(checked.body, nullptr, false);
        if (!user.is_object() || !user.contains("login") || !user.at("login").is_string())
            throw UnreadableAnswer("the answer of " + ctx_.service.shown_address(address) + " names no login");
        out += "logged in to " + api_type + " as " + _shown(user.at("login").get<std::string>()) + "\n";
    } catch (...) {
        failure = std::current_exception();
    }
    // _fail does not return, so the lines below describe a success only.
    if (failure) _fail(out, failure);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    out += "round trip: " + std::to_string(millis) + " ms over " + _shown(got.http_version) + "\n";
    for (const std::string& line : got.rate_limit) out += "rate limit: " + _shown(line) + "\n";
}

// A refused token's next step is a new one; a rate limit or any other refusal says nothing of it.
void Status::_fail(const std::string& out, const std::exception_ptr& failure) const {
    // Rethrown to learn its type. What the first handler throws is not caught by the `catch (...)`
    // beside it, so the report is printed once.
    try {
        std::rethrow_exception(failure);
    } catch (const BaseCustomException& refused) {
        // The kind alone does not tell a bad token from other refusals, so the status is read from
        // the message: "failed: status code: 401: " matches, the same text with 403 does not.
        // Rewording that message where it is built would silently drop the hint.
        if (refused.kind == FailureKind::refused_request && refused.message.find(" failed: status code: 401: ") != std::string::npos)
            _fail_after(out, std::make_exception_ptr(
                                 BaseCustomException(refused.message + ": " + kNextStep, refused.kind)));
        // The pointer is passed on unchanged, so the caller gets the original exception.
        _fail_after(out, failure);
    } catch (...) {
        _fail_after(out, failure);
    }
}
