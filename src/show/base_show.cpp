#include "show/base_show.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "constants/config.h"
#include "show/cell_text.h"
#include "api/address.h"
#include "text/described.h"
#include "api/token.h"
#include "text/visible_text.h"
#include "exception.h"
#include "failure.h"
#include "terminal/progress.h"
#include "api/requests_api.h"

namespace {

const std::string& diagnostic_owner() {
    static const std::string owner = "an item of the service's answer";
    return owner;
}

}  // namespace

void Items::append(Page page) {
    auto shared = std::make_shared<const Page>(std::move(page));
    items_.reserve(items_.size() + shared->size());
    for (size_t i = 0; i < shared->size(); ++i) items_.push_back({shared.get(), i});
    pages_.push_back(std::move(shared));
}

void Items::append(Items other) {
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    for (auto& page : other.pages_) pages_.push_back(std::move(page));
}

void Items::reorder(const std::vector<size_t>& order) {
    std::vector<Item> ordered;
    ordered.reserve(order.size());
    for (const size_t index : order) ordered.push_back(items_[index]);
    items_ = std::move(ordered);
}

DisplayRows::DisplayRows(size_t width, const std::vector<DisplayRow>& rows) : width_(width) {
    for (const DisplayRow& row : rows) {
        this->row(row.colour);
        for (const Cell& cell : row.cells) this->cell(cell);
    }
}

void DisplayRows::reserve(size_t rows) {
    colours_.reserve(rows);
    cells_.reserve(rows * width_);
}

void DisplayRows::cell(const Field& field, std::string_view key) {
    if (field.is_null()) return cell(Cell());
    if (!field.is_text()) {
        if (fault_.empty())
            fault_ = (key.empty() ? std::string("a listing cell")
                                  : "the '" + std::string(key) + "' of " + diagnostic_owner()) +
                     " is neither text nor null: " + described(field_json(field));
        return cell(Cell());
    }
    if (!field.escaped && !needs_visible_form(field.raw())) return cell(Cell(field.raw()));
    cell(field_text(field));
}

void DisplayRows::check_cells() const {
    if (!fault_.empty()) throw std::runtime_error(fault_);
}

void DisplayRows::cell(std::string text) {
    texts_.push_back(needs_visible_form(text) ? visible_text(text) : std::move(text));
    cells_.push_back(Cell(std::string_view(texts_.back())));
}

bool kwarg_flag(const Json& kwargs, const char* name) {
    return kwargs.contains(name) && kwargs.at(name).is_boolean() && kwargs.at(name).get<bool>();
}

std::string kwarg_text(const Json& kwargs, const char* name) {
    return address_value(kwargs.contains(name) ? kwargs.at(name) : Json());
}

BaseShow::BaseShow(const Json& kwargs, Context& ctx)
    : CommandSettings(ctx), ctx_(ctx), pretty(kwarg_flag(kwargs, "pretty")),
      json(kwarg_flag(kwargs, "json")) {
    if (per_page < 1) throw std::runtime_error("per_page of the service profile must be at least 1");
    progress::start();
    const Json requests = ctx.conf.get("requests");
    if (requests.is_object() && requests.contains("parallel")) {
        const Json& value = requests.at("parallel");
        parallel = value.is_number_integer() ? value.get<long long>() : 0;
        if (parallel < 1)
            throw std::runtime_error("the setting 'parallel' of the service profile must be an integer of at least 1");
    }
    const Json value = kwargs.contains("columns") ? kwargs.at("columns") : Json("");
    if (!value.is_string()) throw std::runtime_error("the columns value must be text");
    columns = _parse_columns(value.get_ref<const std::string&>());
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

bool BaseShow::_append_page(Items& items, Page page, const std::string& address) const {
    if (page.root.kind != Field::Kind::list)
        throw UnreadableAnswer("the answer of " + ctx_.requests_api.shown_address(address) + " is not a list");
    const auto count = static_cast<long long>(page.size());
    items.append(std::move(page));
    return count >= per_page;
}

bool BaseShow::_read_page(Items& items, std::string body, const std::string& address, long long page,
                          const FieldPlan& plan) const {
    if (page > 1 && body == items.last_body())
        throw UnreadableAnswer("the answer of " + ctx_.requests_api.shown_address(address) +
                               " repeats the previous page: the service ignores the page number");
    return _append_page(items, read_page(std::move(body), address, plan, ctx_.requests_api.token()), address);
}

namespace {

// The state of one page loop while the loops run side by side.
struct LoopState {
    long long page = 0;
    std::string address;
    bool done = false;
};

}  // namespace

void BaseShow::_run_page_loops(const std::vector<PageLoop>& loops, bool catch_refusals, const TakeResult& take,
                               const char* loops_noun) const {
    RequestsApi& api = ctx_.requests_api;
    std::vector<LoopState> states(loops.size());
    std::vector<LoopResult> results(loops.size());
    std::map<size_t, size_t> loop_of_ticket;
    size_t next_start = 0, next_take = 0, running = 0;
    size_t start_limit = loops.size();  // no loop after one that ends the run is started

    const auto finish = [&](size_t i) {
        states[i].done = true;
        --running;
        if (results[i].failure) start_limit = std::min(start_limit, i + 1);
    };
    const auto request_next_page = [&](size_t i) {
        LoopState& state = states[i];
        try {
            if (loops[i].failure) std::rethrow_exception(loops[i].failure);
            if (!loops[i].refusal.empty()) {
                results[i].refusal = loops[i].refusal;
                return finish(i);
            }
            ++state.page;
            state.address = _page_address(loops[i].key, loops[i].values, state.page, loops[i].tail);
            if (state.page > max_pages)
                throw std::runtime_error("stopped before " + api.shown_address(state.address) +
                                         ": a listing reads at most " + std::to_string(max_pages) + " pages");
            loop_of_ticket[api.start_get(state.address)] = i;
        } catch (...) {
            results[i].failure = std::current_exception();
            finish(i);
        }
    };
    const auto read_answer = [&](RequestsApi::GetResult& got) {
        const size_t i = loop_of_ticket.at(got.ticket);
        loop_of_ticket.erase(got.ticket);
        LoopState& state = states[i];
        bool more = false;
        try {
            if (got.failure) std::rethrow_exception(got.failure);
            more = _read_page(results[i].items, std::move(got.body), state.address, state.page, *loops[i].plan);
        } catch (const BaseCustomException& e) {
            if (catch_refusals && failure_row(e.kind).pull_request_listing_goes_on) results[i].refusal = e.message;
            else results[i].failure = std::current_exception();
        } catch (...) {
            results[i].failure = std::current_exception();
        }
        more ? request_next_page(i) : finish(i);
    };

    try {
        while (next_take < loops.size()) {
            if (states[next_take].done) {
                if (results[next_take].failure) std::rethrow_exception(results[next_take].failure);
                take(results[next_take]);
                results[next_take] = LoopResult{};
                ++next_take;
                continue;
            }
            for (; running < static_cast<size_t>(parallel) && next_start < start_limit; ++next_start) {
                ++running;
                request_next_page(next_start);
            }
            if (states[next_take].done) continue;
            RequestsApi::GetResult got = api.next_get();
            read_answer(got);
            _show_progress(++requests_done_, next_take, loops.size(), loops_noun);
        }
    } catch (...) {
        api.abandon_gets();
        throw;
    }
}

void BaseShow::_show_progress(long long requests, size_t loops_done, size_t loops, const char* loops_noun) const {
    std::string text = "vantle: " + std::to_string(requests) + (requests == 1 ? " request" : " requests") + " done";
    if (loops_noun != nullptr)
        text += ", " + std::to_string(loops_done) + " of " + std::to_string(loops) + " " + loops_noun + " visited";
    progress::show(text);
}

Items BaseShow::_get_pages(const std::string& key, const std::vector<std::string>& values, const std::string& tail,
                           const FieldPlan& plan) const {
    Items items;
    _run_page_loops({PageLoop{key, values, tail, &plan, nullptr, ""}}, false,
                    [&items](LoopResult& result) { items = std::move(result.items); });
    return items;
}

const Field& BaseShow::_field(const Items::Item& item, size_t slot) {
    const FieldPlan& plan = *item.page->plan;
    std::vector<size_t> path;
    for (int node = static_cast<int>(slot); node >= 0; node = plan.node(static_cast<size_t>(node)).parent)
        path.push_back(static_cast<size_t>(node));
    const Field* holder = &item.self();
    for (auto node = path.rbegin(); node != path.rend(); ++node) {
        if (!holder->is_map()) throw std::runtime_error(diagnostic_owner() + " is not a map: " + described(field_json(*holder)));
        holder = &item.at(*node);
        if (!holder->present())
            throw std::runtime_error(diagnostic_owner() + " has no '" + plan.node(*node).key + "'");
    }
    return *holder;
}

std::string BaseShow::_text_field(const Items::Item& item, size_t slot) {
    const Field& value = _field(item, slot);
    if (!value.is_text())
        throw std::runtime_error("the '" + item.page->plan->node(slot).key + "' of " + diagnostic_owner() +
                                 " is not text: " + described(field_json(value)));
    return field_text(value);
}

std::string BaseShow::_nested_text(const Items::Item& item, size_t slot) {
    // Every map on the path was read when it was there, so a missing level leaves the slot absent.
    const Field& value = item.at(slot);
    return value.is_text() ? field_text(value) : "";
}

std::string BaseShow::_state_cell(const Items::Item& item, size_t slot) {
    const bool none = _field(item, slot).is_null();
    return "[" + (none ? std::string("None") : _text_field(item, slot)) + "]";
}

std::string BaseShow::_login_of(const Page& user) {
    const Field& record = user.item(0);
    if (!record.is_map()) throw std::runtime_error(diagnostic_owner() + " is not a map: " + described(field_json(record)));
    const Field& login = user.field(0, 0);
    if (!login.present()) throw std::runtime_error(diagnostic_owner() + " has no 'login'");
    if (!login.is_text())
        throw std::runtime_error("the 'login' of " + diagnostic_owner() + " is not text: " + described(field_json(login)));
    return field_text(login);
}

bool BaseShow::_flag_field(const Items::Item& item, size_t slot) {
    const Field& value = _field(item, slot);
    if (value.kind == Field::Kind::boolean) return value.truth;
    if (value.is_null()) return false;
    if (is_integer(value)) {
        std::string text;
        append_number(text, value.raw());
        return text != "0";
    }
    throw std::runtime_error("the '" + item.page->plan->node(slot).key +
                             "' of a repository is not a truth value: " + described(field_dump(value)));
}
