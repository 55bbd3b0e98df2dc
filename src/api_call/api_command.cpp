#include "api_call/api_command.h"

#include <stdexcept>

#include "api/answer.h"
#include "api_call/api_request.h"
#include "constants/vocabulary.h"
#include "exception.h"
#include "service/items.h"
#include "service/page_loops.h"
#include "terminal/streams.h"
#include "text/utf8.h"
#include "text/visible_text.h"

namespace {

// Requests under way at once while pages are fetched, as the listings read them from the profile.
long long requests_setting(const ReadConfYaml& conf, const char* name, long long fallback) {
    const Json requests = conf.get("requests");
    if (!requests.is_object() || !requests.contains(name)) return fallback;
    const Json& given = requests.at(name);
    const long long value = given.is_number_integer() ? given.get<long long>() : 0;
    if (value < 1)
        throw std::runtime_error(std::string("the setting '") + name +
                                 "' of the service profile must be an integer of at least 1");
    return value;
}

}  // namespace

ApiCommand::ApiCommand(const ApiOptions& options, Context& ctx) : CommandSettings(ctx), ctx_(ctx), options_(options) {
    ctx.need_stdout();
}

void ApiCommand::run() {
    const ApiRequest request =
        api_request(options_, api_url, stored_token(), rules().write_token == TokenPlace::body);
    std::string out;
    if (options_.method != ApiMethod::GET) out = _write(request.address, request.body);
    else out = options_.paginate ? _get_pages(request.address) : _get(request.address);
    write_to_stream(out, Stream::out);
}

std::string ApiCommand::_get(const std::string& address) const {
    RequestsApi& api = ctx_.requests_api;
    api.start_get(address);
    RequestsApi::GetResult got = api.next_get();
    if (got.failure) std::rethrow_exception(got.failure);
    const CheckedAnswer answer = check_answer(std::move(got.body), api.shown_address(address));
    std::string out;
    append_json_text(out, answer.body, options_.pretty, 0, NumberForm::received);
    return out + "\n";
}

std::string ApiCommand::_get_pages(const std::string& address) const {
    static const FieldPlan kNoFields({});
    if (per_page < 1) throw std::runtime_error("per_page of the service profile must be at least 1");
    RequestsApi& api = ctx_.requests_api;
    PageLoops::Loop loop;
    loop.address = [this, address](long long page) {
        return address + "&page=" + std::to_string(page) + "&per_page=" + std::to_string(per_page);
    };
    loop.read = [this](std::string body, const std::string& shown_address, size_t items) {
        Page page = read_page(std::move(body), shown_address, kNoFields, {.expected_items = items});
        if (page.root.kind != Field::Kind::list)
            throw UnreadableAnswer("the answer of " + shown_address + " is not a list");
        const bool last = static_cast<long long>(page.size()) < per_page;
        return PageLoops::PageItems{std::move(page), last};
    };
    Items items;
    PageLoops(api, requests_setting(ctx_.conf, "parallel", 4), per_page, PageLoops::kMaxPages,
              requests_setting(ctx_.conf, "streams", 16))
        .run({loop}, {}, [&items](PageLoops::Result& result) { items = std::move(result.items); });
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += options_.pretty ? "," : ", ";
        if (options_.pretty) out += "\n  ";
        append_json_text(out, items[i].self().raw(), options_.pretty, 1, NumberForm::received);
    }
    return out + (options_.pretty && !items.empty() ? "\n]\n" : "]\n");
}

std::string ApiCommand::_write(const std::string& address, const Json& body) const {
    RequestsApi& api = ctx_.requests_api;
    const std::string& method = options_.method;
    std::string answer;
    if (method == ApiMethod::POST) answer = api.requests_post(address, body);
    else if (method == ApiMethod::PATCH) answer = api.requests_patch(address, body);
    else if (method == ApiMethod::PUT) answer = api.requests_put(address, body);
    else answer = api.requests_delete(address, body);
    return _shown_write_answer(answer, address);
}

std::string ApiCommand::_shown_write_answer(const std::string& body, const std::string& address) const {
    if (body.empty()) return "";
    if (is_valid_utf8(body)) {
        try {
            const CheckedAnswer answer = check_answer(body, ctx_.requests_api.shown_address(address));
            std::string out;
            append_json_text(out, answer.body, options_.pretty, 0, NumberForm::received);
            return out + "\n";
        } catch (const UnreadableAnswer&) {
            // Not JSON: shown as text below.
        }
    }
    return visible_lines(body) + "\n";
}
