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

std::string joined(const std::vector<std::string>& names, const char* separator) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += separator;
        out += names[i];
    }
    return out;
}

// Width of text without a byte outside ASCII: its length.
long long cell_width(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return display_width(text);
    return static_cast<long long>(text.size());
}

// Whether the text holds a control character that visible_text would rewrite.
bool has_control(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) return true;
    }
    return false;
}

// Appends `line` trimmed of white space at both ends.
void append_trimmed(std::string& out, size_t start) {
    const std::string_view line(out.data() + start, out.size() - start);
    const std::string_view kept = trim(line);
    const size_t lead = static_cast<size_t>(kept.data() - line.data());
    const size_t length = kept.size();
    if (lead > 0) out.erase(start, lead);
    out.resize(start + length);
}

const std::string& diagnostic_owner() {
    static const std::string owner = "an item of the service's answer";
    return owner;
}

// NO_COLOR set to anything but the empty text asks for tables without colour. The escapes are
// taken out of the finished lines, so that they are trimmed and aligned exactly as with them.
void write_table(std::string_view table) {
    const char* no_colour = std::getenv("NO_COLOR");
    if (no_colour == nullptr || no_colour[0] == '\0') return write_to_stream(table);
    std::string plain;
    plain.reserve(table.size());
    for (size_t pos = 0; pos < table.size();) {
        const size_t escape_at = std::min(table.find('\x1b', pos), table.size());
        plain.append(table, pos, escape_at - pos);
        pos = escape_at;
        if (pos == table.size()) break;
        const std::string_view rest = table.substr(pos);
        size_t skip = 1;
        for (const std::string_view escape : {RESET, RED, GREEN, YELLOW, BLUE, MAGENTA, GRAY})
            if (rest.starts_with(escape)) skip = escape.size();
        if (skip == 1) plain += '\x1b';
        pos += skip;
    }
    write_to_stream(plain);
}

void write_text(std::string_view text) { write_to_stream(text); }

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

void DisplayRows::cell(const Field& field) {
    if (field.is_null()) return cell(Cell());
    if (!field.is_text()) {
        if (fault_.empty()) fault_ = described(field_json(field));
        return cell(Cell());
    }
    if (!field.escaped && !has_control(field.raw())) return cell(Cell(field.raw()));
    cell(field_text(field));
}

void DisplayRows::check_cells() const {
    if (!fault_.empty()) throw std::runtime_error("a listing cell is neither text nor null: " + fault_);
}

void DisplayRows::cell(std::string text) {
    texts_.push_back(has_control(text) ? visible_text(text) : std::move(text));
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

bool BaseShow::_append_page(Items& items, Page page, const std::string& address) const {
    if (page.root.kind != Field::Kind::list)
        throw std::runtime_error("the answer of " + mask_address(address) + " is not a list");
    const auto count = static_cast<long long>(page.size());
    items.append(std::move(page));
    return count >= per_page;
}

bool BaseShow::_read_page(Items& items, std::string body, const std::string& address, long long page,
                          const FieldPlan& plan) const {
    if (page > 1 && body == items.last_body())
        throw std::runtime_error("the answer of " + mask_address(address) +
                                 " repeats the previous page: the service ignores the page number");
    return _append_page(items, read_page(std::move(body), address, plan), address);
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
            more = _read_page(results[i].items, std::move(got.body), state.address, state.page, *loops[i].plan);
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

Items BaseShow::_get_pages(const std::string& key, const std::vector<std::string>& values, const std::string& tail,
                           const FieldPlan& plan) const {
    Items items;
    _run_page_loops({PageLoop{key, values, tail, &plan, nullptr, ""}}, false,
                    [&items](LoopResult& result) { items = std::move(result.items); });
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

namespace {

// A listing is written in pieces of about this size once everything it shows has been checked, so
// that its output never has to be held whole beside the answers.
constexpr size_t kOutputPiece = size_t{1} << 20;

// Writes what `out` holds with `write` once it has reached a piece's size (call it between whole
// lines), and empties it for the next piece.
void write_piece(std::string& out, void (*write)(std::string_view), bool last = false) {
    if (!last && out.size() < kOutputPiece) return;
    write(out);
    out.clear();
}

}  // namespace

void BaseShow::_simple_print(const DisplayRows& rows, const std::vector<std::string>& titles) const {
    const std::vector<bool> selected = _selected(titles);
    rows.check_cells();
    size_t size = 1;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < titles.size(); ++i) size += rows.at(r, i).text.size() + 2;
    std::string out;
    out.reserve(std::min(size, kOutputPiece + kOutputPiece / 4));
    for (size_t r = 0; r < rows.size(); ++r) {
        const size_t start = out.size();
        bool first = true;
        for (size_t i = 0; i < titles.size(); ++i) {
            if (!selected[i]) continue;
            if (!first) out += ": ";
            first = false;
            out += rows.at(r, i).text;
        }
        append_trimmed(out, start);
        out += '\n';
        write_piece(out, write_text);
    }
    if (rows.size() == 0) out += '\n';
    write_piece(out, write_text, true);
}

void BaseShow::_pretty_print(const DisplayRows& rows, const std::vector<std::string>& titles) const {
    // The widest entry of each column (cells by display width, the title by its length) plus one
    // blank, except for the last column of the full title list.
    rows.check_cells();
    std::vector<long long> widths(titles.size());
    for (size_t i = 0; i < titles.size(); ++i) widths[i] = static_cast<long long>(char_count(titles[i]));
    std::vector<unsigned> cell_widths;
    cell_widths.reserve(rows.size() * titles.size());
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < titles.size(); ++i) {
            const long long width = cell_width(rows.at(r, i).text);
            cell_widths.push_back(static_cast<unsigned>(width));
            widths[i] = std::max(widths[i], width);
        }
    for (size_t i = 0; i + 1 < widths.size(); ++i) ++widths[i];
    _pretty_print_data(rows, titles, widths, cell_widths);
}

void BaseShow::_pretty_print_data(const DisplayRows& rows, const std::vector<std::string>& titles,
                                  const std::vector<long long>& widths,
                                  const std::vector<unsigned>& cell_widths) const {
    const std::vector<bool> selected = _selected(titles);
    const std::string_view colour_end = RESET;
    // Room for every line before trimming: cells, their padding, the colour escapes.
    size_t line_room = 1 + 16 + colour_end.size();
    for (size_t i = 0; i < titles.size(); ++i)
        if (selected[i]) line_room += static_cast<size_t>(widths[i]);
    size_t size = std::string_view(MAGENTA).size() + line_room * (rows.size() + 1);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < titles.size(); ++i) size += rows.at(r, i).text.size();
    std::string out;
    out.reserve(std::min(size, kOutputPiece + kOutputPiece / 4));
    out += MAGENTA;
    for (size_t i = 0; i < titles.size(); ++i)
        if (selected[i]) out.append(titles[i]).append(widths[i] - char_count(titles[i]), ' ');
    out += colour_end;
    for (size_t r = 0; r < rows.size(); ++r) {
        out += '\n';
        const size_t start = out.size();
        for (size_t i = 0; i < titles.size(); ++i) {
            if (!selected[i]) continue;
            if (i == 0) out += rows.colour(r);
            out.append(rows.at(r, i).text).append(widths[i] - cell_widths[r * titles.size() + i], ' ');
            if (i == 0) out += colour_end;
        }
        append_trimmed(out, start);
        write_piece(out, write_table);
    }
    out += '\n';
    write_piece(out, write_table, true);
}

void BaseShow::_json_print(const Items& items) const {
    size_t size = 4;
    for (const Items::Item& item : items) size += item.self().raw_size * 2 + 4;
    std::string out;
    out.reserve(std::min(size, kOutputPiece * 2));
    if (items.empty()) {
        out += "[]";
    } else {
        out += '[';
        for (size_t i = 0; i < items.size(); ++i) {
            if (i > 0) out += pretty ? "," : ", ";
            if (pretty) out += "\n  ";
            append_json_text(out, items[i].self().raw(), pretty, 1);
            write_piece(out, write_text);
        }
        out += pretty ? "\n]" : "]";
    }
    if (pretty) out += '\n';
    write_piece(out, write_text, true);
}

void BaseShow::_json_print(const Json& value) const {
    write_to_stream(pretty ? json_text(value, true) + "\n" : json_text(value, false));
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

std::string BaseShow::_login_of(const Json& user) {
    if (!user.is_object())
        throw std::runtime_error(diagnostic_owner() + " is not a map: " +
                                 (user.is_array() ? std::string("a list") : json_text(user)));
    const auto login = user.find("login");
    if (login == user.end()) throw std::runtime_error(diagnostic_owner() + " has no 'login'");
    if (!login->is_string())
        throw std::runtime_error("the 'login' of " + diagnostic_owner() + " is not text: " +
                                 (login->is_array()    ? std::string("a list")
                                  : login->is_object() ? std::string("a map")
                                                       : json_text(*login)));
    return login->get<std::string>();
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
