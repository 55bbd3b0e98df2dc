#include "show/base_show.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "constants/config.h"
#include "utils/address.h"
#include "utils/common.h"
#include "utils/exception.h"
#include "utils/progress.h"
#include "utils/requests_api.h"

namespace {

// Decodes the code point at `pos` and advances past it; a stray byte counts as one code point.
char32_t next_code_point(std::string_view text, size_t& pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    if (pos + len > text.size()) len = 1;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[pos + k]) & 0x3F);
    pos += len;
    return cp;
}

size_t char_count(std::string_view text) {
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); ++count) next_code_point(text, pos);
    return count;
}

long long display_width(std::string_view text) {
    long long width = 0;
    for (size_t pos = 0; pos < text.size();) {
        const char32_t cp = next_code_point(text, pos);
        width += (cp >= 0x4E00 && cp <= 0x9FA5) ? 2 : 1;
    }
    return width;
}

// White space as Unicode defines it, so that blanks of any script are trimmed.
bool is_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x20) || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

std::string_view trim(std::string_view text) {
    while (!text.empty()) {
        size_t pos = 0;
        if (!is_space(next_code_point(text, pos))) break;
        text.remove_prefix(pos);
    }
    while (!text.empty()) {
        size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        size_t pos = start;
        const char32_t cp = next_code_point(text, pos);
        if (pos != text.size() || !is_space(cp)) break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}

// A value for a diagnostic: scalars as JSON text, lists and maps by their kind only. A long text
// is cut short, so that the diagnostic stays one readable line whatever the service sent.
std::string describe(const Json& value) {
    if (value.is_array()) return "a list";
    if (value.is_object()) return "a map";
    std::string text = json_text(value);  // ASCII, so any cut is a clean one
    constexpr size_t kLongest = 80;
    if (text.size() > kLongest) text = text.substr(0, kLongest - 3) + "...";
    return text;
}

// A cell as it is shown; the renderer accepts text and null only. Control characters from the
// service must never reach the terminal raw.
std::string cell_text(const Json& cell) {
    if (cell.is_null()) return {};
    if (!cell.is_string()) throw std::runtime_error("a listing cell is neither text nor null: " + describe(cell));
    return visible_text(cell.get_ref<const std::string&>());
}

std::string joined(const std::vector<std::string>& names, const char* separator) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += separator;
        out += names[i];
    }
    return out;
}

// The widest entry of each column (cells by display width, the title by its length) plus one
// blank, except for the last column of the full title list.
std::vector<long long> column_widths(const std::vector<DisplayRow>& rows, const std::vector<std::string>& titles) {
    std::vector<long long> widths(titles.size());
    for (size_t i = 0; i < titles.size(); ++i) widths[i] = static_cast<long long>(char_count(titles[i]));
    for (const DisplayRow& row : rows)
        for (size_t i = 0; i < row.cells.size(); ++i)
            widths[i] = std::max(widths[i], display_width(cell_text(row.cells[i])));
    for (size_t i = 0; i + 1 < widths.size(); ++i) ++widths[i];
    return widths;
}

// NO_COLOR set to anything but the empty text asks for tables without colour. The escapes are
// taken out of the finished table, so that the lines are trimmed and aligned exactly as with them.
std::string for_colour_choice(std::string table) {
    const char* no_colour = std::getenv("NO_COLOR");
    if (no_colour == nullptr || no_colour[0] == '\0') return table;
    std::string plain;
    plain.reserve(table.size());
    for (size_t pos = 0; pos < table.size();) {
        const size_t escape_at = std::min(table.find('\x1b', pos), table.size());
        plain.append(table, pos, escape_at - pos);
        pos = escape_at;
        if (pos == table.size()) break;
        const std::string_view rest = std::string_view(table).substr(pos);
        size_t skip = 1;
        for (const std::string_view escape : {RESET, RED, GREEN, YELLOW, BLUE, MAGENTA, GRAY})
            if (rest.starts_with(escape)) skip = escape.size();
        if (skip == 1) plain += '\x1b';
        pos += skip;
    }
    return plain;
}

}  // namespace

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

long long BaseShow::_count_str_len(const Json& text) { return display_width(cell_text(text)); }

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

std::string BaseShow::_decode_auth() const { return decode_auth(auth); }

Json BaseShow::_requests_data(const std::string& address) const { return ctx_.requests_api.requests_get(address); }

Json BaseShow::_get_user_info() const {
    return _requests_data(build_address(ctx_.conf, api_url, "user", {}, "?access_token=" + _decode_auth()));
}

std::string BaseShow::_page_address(const std::string& key, const std::vector<std::string>& values, long long page,
                                    const std::string& tail) const {
    const std::string query = "?access_token=" + _decode_auth() + "&page=" + std::to_string(page) +
                              "&per_page=" + std::to_string(per_page) + tail;
    return build_address(ctx_.conf, api_url, key, values, query);
}

bool BaseShow::_append_page(Json& items, Json page, const std::string& address) const {
    if (!page.is_array()) throw std::runtime_error("the answer of " + mask_address(address) + " is not a list");
    const auto count = static_cast<long long>(page.size());
    for (Json& item : page) items.push_back(std::move(item));
    return count >= per_page;
}

bool BaseShow::_read_page(Json& items, std::string body, const std::string& address, long long page,
                          std::string& previous) const {
    if (page > 1 && body == previous)
        throw std::runtime_error("the answer of " + mask_address(address) +
                                 " repeats the previous page: the service ignores the page number");
    Json parsed = RequestsApi::parse_answer(body, address);
    previous = std::move(body);
    return _append_page(items, std::move(parsed), address);
}

namespace {

// The state of one page loop while the loops run side by side.
struct LoopState {
    long long page = 0;
    std::string address;
    std::string previous;  // the last page's answer, to see a service that ignores the page number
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
            ++state.page;
            state.address = _page_address(loops[i].key, loops[i].values, state.page, loops[i].tail);
            if (state.page > max_pages)
                throw std::runtime_error("stopped before " + mask_address(state.address) +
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
            more = _read_page(results[i].items, std::move(got.body), state.address, state.page, state.previous);
        } catch (const BaseCustomException& e) {
            if (catch_refusals) results[i].refusal = e.message;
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

Json BaseShow::_get_pages(const std::string& key, const std::vector<std::string>& values,
                          const std::string& tail) const {
    Json items = Json::array();
    _run_page_loops({PageLoop{key, values, tail, nullptr}}, false, [&items](LoopResult& result) { items = std::move(result.items); });
    return items;
}

std::vector<bool> BaseShow::_selected(const std::vector<std::string>& titles) const {
    if (columns.empty()) return std::vector<bool>(titles.size(), true);
    std::vector<bool> selected(titles.size());
    bool any = false;
    for (size_t i = 0; i < titles.size(); ++i) {
        selected[i] = std::find(columns.begin(), columns.end(), titles[i]) != columns.end();
        any = any || selected[i];
    }
    if (!any) throw BaseCustomException("columns \"" + joined(columns, ",") + "\" not exists");
    return selected;
}

void BaseShow::_simple_print(const std::vector<DisplayRow>& rows, const std::vector<std::string>& titles) const {
    const std::vector<bool> selected = _selected(titles);
    std::string out;
    for (const DisplayRow& row : rows) {
        std::string line;
        bool first = true;
        for (size_t i = 0; i < row.cells.size(); ++i) {
            const std::string text = cell_text(row.cells[i]);
            if (!selected[i]) continue;
            if (!first) line += ": ";
            first = false;
            line += text;
        }
        if (&row != &rows.front()) out += '\n';
        out += trim(line);
    }
    out += '\n';
    write_to_stream(out);
}

void BaseShow::_pretty_print(const std::vector<DisplayRow>& rows, const std::vector<std::string>& titles) const {
    const std::vector<long long> widths = column_widths(rows, titles);
    const std::vector<bool> selected = _selected(titles);
    std::vector<std::vector<std::string>> lines;
    lines.reserve(rows.size() + 1);
    std::vector<std::string>& title_cells = lines.emplace_back();
    for (size_t i = 0; i < titles.size(); ++i)
        if (selected[i]) title_cells.push_back(titles[i] + std::string(widths[i] - char_count(titles[i]), ' '));
    for (const DisplayRow& row : rows) {
        std::vector<std::string>& cells = lines.emplace_back();
        for (size_t i = 0; i < row.cells.size(); ++i) {
            if (!selected[i]) continue;
            const std::string text = cell_text(row.cells[i]);
            std::string cell = i == 0 ? row.colour : "";
            cell.append(text).append(widths[i] - display_width(text), ' ');
            if (i == 0) cell += RESET;
            cells.push_back(std::move(cell));
        }
    }
    _pretty_print_data(lines);
}

void BaseShow::_pretty_print_data(const std::vector<std::vector<std::string>>& lines) const {
    std::string out = MAGENTA;
    for (const std::string& cell : lines.front()) out += cell;
    out += RESET;
    for (size_t k = 1; k < lines.size(); ++k) {
        std::string line;
        for (const std::string& cell : lines[k]) line += cell;
        out.append("\n").append(trim(line));
    }
    out += '\n';
    write_to_stream(for_colour_choice(std::move(out)));
}

void BaseShow::_json_print(const Json& value) const {
    write_to_stream(pretty ? json_text(value, true) + "\n" : json_text(value, false));
}

const Json& BaseShow::_field(const Json& item, const char* key) {
    if (!item.is_object()) throw std::runtime_error("an item of the service's answer is not a map: " + describe(item));
    const auto it = item.find(key);
    if (it == item.end()) throw std::runtime_error(std::string("an item of the service's answer has no '") + key + "'");
    return *it;
}

std::string BaseShow::_text_field(const Json& item, const char* key) {
    const Json& value = _field(item, key);
    if (!value.is_string())
        throw std::runtime_error(std::string("the '") + key +
                                 "' of an item of the service's answer is not text: " + describe(value));
    return value.get<std::string>();
}

std::string BaseShow::_state_cell(const Json& item) {
    const bool none = _field(item, "state").is_null();
    std::string cell = "[";
    cell.append(none ? std::string("None") : _text_field(item, "state")).append("]");
    return cell;
}

std::string BaseShow::_login_of(const Json& user) { return _text_field(user, "login"); }

bool BaseShow::_flag_field(const Json& item, const char* key) {
    const Json& value = _field(item, key);
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_null()) return false;
    if (value.is_number_integer() || value.is_number_unsigned()) return value.get<long long>() != 0;
    throw std::runtime_error(std::string("the '") + key + "' of a repository is not a truth value: " + describe(value));
}
