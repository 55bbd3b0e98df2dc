#include "show/base_show.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "constants/config.h"
#include "show/cell_text.h"
#include "api/address.h"
#include "api/token.h"
#include "text/visible_text.h"
#include "exception.h"
#include "terminal/progress.h"
#include "api/requests_api.h"

namespace {

constexpr long long kNoLimitBeyond = 1'000'000'000'000'000'000;

}  // namespace

BaseShow::BaseShow(const ListingOptions& options, Context& ctx)
    : CommandSettings(ctx), ctx_(ctx), pretty(options.pretty), json(options.json) {
    if (per_page < 1) throw std::runtime_error("per_page of the service profile must be at least 1");
    progress::start();
    const Json requests = ctx.conf.get("requests");
    if (requests.is_object() && requests.contains("parallel")) {
        const Json& value = requests.at("parallel");
        parallel = value.is_number_integer() ? value.get<long long>() : 0;
        if (parallel < 1)
            throw std::runtime_error("the setting 'parallel' of the service profile must be an integer of at least 1");
    }
    columns = _parse_columns(options.columns);
    // The parser let only digits through; a limit beyond any listing's size is no limit.
    if (options.limit) limit = options.limit->size() > 18 ? kNoLimitBeyond : std::stoll(*options.limit);
}

long long BaseShow::_count_str_len(const Json& text) {
    if (text.is_null()) return 0;
    if (!text.is_string()) throw std::runtime_error("a listing cell is neither text nor null: " + json_text(text));
    return display_width(visible_text(text.get_ref<const std::string&>()));
}

std::vector<std::string> BaseShow::_parse_columns(std::string_view value) {
    std::vector<std::string> names;
    while (true) {
        const size_t comma = value.find(',');
        const std::string name(trim(value.substr(0, comma)));
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return names;
}

std::string BaseShow::_decode_auth() const { return ctx_.requests_api.decode_auth(auth); }

Json BaseShow::_requests_data(const std::string& address) const { return ctx_.requests_api.requests_get(address); }

Page BaseShow::_get_user_info() const {
    static const FieldPlan kUserPlan({"login"});
    const std::string address = build_address(ctx_.conf, api_url, "user", {}, token_query(_decode_auth()));
    RequestsApi& api = ctx_.requests_api;
    api.start_get(address);
    RequestsApi::GetResult got = api.next_get();
    if (got.failure) std::rethrow_exception(got.failure);
    // Read as the one item of a list, whose fields the reader reads like those of a page's items:
    // what the listing does not read is only checked, never turned into values.
    Page user = read_page("[" + got.body + "]", address, kUserPlan, api.token());
    if (user.size() != 1) throw UnreadableAnswer("the answer of " + api.shown_address(address) + " is not JSON");
    return user;
}

std::string BaseShow::_page_address(const std::string& key, const std::vector<std::string>& values, long long page,
                                    const std::string& tail) const {
    const std::string query = token_query(_decode_auth()) + "&page=" + std::to_string(page) +
                              "&per_page=" + std::to_string(per_page) + tail;
    return build_address(ctx_.conf, api_url, key, values, query);
}

PageLoops::PageItems BaseShow::_read_page(CheckedAnswer answer, const std::string& address, const FieldPlan& plan) const {
    Page page = read_page(std::move(answer), plan);
    if (page.root.kind != Field::Kind::list)
        throw UnreadableAnswer("the answer of " + ctx_.requests_api.shown_address(address) + " is not a list");
    const bool last = static_cast<long long>(page.size()) < per_page;
    // Lines and tables write only the plan's fields: the answer's memory goes to the next one.
    if (!json) page.keep_fields_only();
    return {std::move(page), last};
}

void BaseShow::_run_page_loops(const std::vector<PageLoop>& loops, bool catch_refusals, const TakeResult& take,
                               const char* loops_noun) const {
    std::vector<PageLoops::Loop> scheduled;
    scheduled.reserve(loops.size());
    for (const PageLoop& loop : loops) {
        PageLoops::Loop& run = scheduled.emplace_back();
        run.failure = loop.failure;
        run.refusal = loop.refusal;
        run.item_limit = loop.item_limit;
        if (loop.failure || !loop.refusal.empty()) continue;
        run.address = [this, &loop](long long page) { return _page_address(loop.key, loop.values, page, loop.tail); };
        run.read = [this, plan = loop.plan](CheckedAnswer answer, const std::string& address) {
            return _read_page(std::move(answer), address, *plan);
        };
    }
    PageLoops(ctx_.requests_api, parallel, per_page, max_pages)
        .run(scheduled, catch_refusals, take, [&](size_t loops_done) {
            _show_progress(++requests_done_, loops_done, loops.size(), loops_noun);
        });
}

void BaseShow::_show_progress(long long requests, size_t loops_done, size_t loops, const char* loops_noun) const {
    std::string text = "vantle: " + std::to_string(requests) + (requests == 1 ? " request" : " requests") + " done";
    if (loops_noun != nullptr)
        text += ", " + std::to_string(loops_done) + " of " + std::to_string(loops) + " " + loops_noun + " visited";
    progress::show(text);
}

Items BaseShow::_get_pages(const std::string& key, const std::vector<std::string>& values, const std::string& tail,
                           const FieldPlan& plan, long long item_limit) const {
    Items items;
    _run_page_loops({PageLoop{key, values, tail, &plan, nullptr, "", item_limit}}, false,
                    [&items](LoopResult& result) { items = std::move(result.items); });
    return items;
}
