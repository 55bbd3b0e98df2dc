#include "show/base_show.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "constants/vocabulary.h"
#include "show/cell_text.h"
#include "text/visible_text.h"
#include "exception.h"
#include "terminal/progress.h"
#include "json/json_scan.h"
#include "show/field_readers.h"
#include "text/described.h"

namespace {

constexpr long long kNoLimitBeyond = 1'000'000'000'000'000'000;

}  // namespace

BaseShow::BaseShow(const ListingOptions& options, Context& ctx)
    : ctx_(ctx), pretty(options.pretty), json(options.json) {
    ctx.output.need_stdout();
    const CommandSettings& settings = ctx.service.settings();
    per_page = settings.per_page;
    if (per_page < 1) throw std::runtime_error("per_page of the service profile must be at least 1");
    progress::start();
    // Read here so that a broken setting ends the listing before anything is sent.
    settings.parallel();
    settings.streams();
    columns = _parse_columns(options.columns);
    // The parser let only digits through, not all zeros; a limit beyond any listing's size is no limit.
    if (options.limit) {
        const std::string digits = options.limit->substr(options.limit->find_first_not_of('0'));
        limit = digits.size() > 18 ? kNoLimitBeyond : std::stoll(digits);
    }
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

Page BaseShow::_get_user_info() const { return ctx_.service.get_user(); }

BaseShow::PageLoop BaseShow::_user_loop() {
    PageLoop loop{"user", {}, "", nullptr, nullptr, ""};
    loop.user = true;
    return loop;
}

namespace {

// The item of checked text at `at`, as a diagnostic quotes it; a long one is never copied whole,
// since the quote shows only its start.
std::string described_item(const char* at, const char* end) {
    static constexpr size_t kShown = 4096;
    const std::string_view item(at, static_cast<size_t>(json_scan::skip_value(at, end) - at));
    if (item.size() <= kShown) {
        static const FieldPlan kNoFields({});
        return described(field_json(read_record(item, "", kNoFields).item(0)));
    }
    size_t cut = kShown;  // at a character's start, so that what is quoted stays UTF-8
    while (cut > 0 && (static_cast<unsigned char>(item[cut]) & 0xC0) == 0x80) --cut;
    const std::string_view start = item.substr(0, cut);
    if (item[0] == '"') return described(field_json(Field(Field::Kind::text, start)));
    if (item[0] == '[') return described(field_json(Field(Field::Kind::list, start)));
    return described(std::string(start));  // a number of thousands of digits
}

}  // namespace

PageLoops::PageItems BaseShow::_read_page(std::string body, const std::string& shown_address, const FieldPlan& plan,
                                          size_t items) const {
    // Lines and tables read fields of maps: a page of anything else is refused, and nothing is read
    // of it past its first item that is not a map.
    // They write only the plan's fields: the answer's memory goes to the next one as it is read.
    Page page = read_page(std::move(body), shown_address, plan, {.maps_only = !json, .fields_only = !json, .expected_items = items});
    if (!page.not_a_map().empty())
        throw std::runtime_error(diagnostic_owner() + " is not a map: " +
                                 described_item(page.not_a_map().data(), page.not_a_map().data() + page.not_a_map().size()));
    if (page.root.kind != Field::Kind::list)
        throw UnreadableAnswer("the answer of " + shown_address + " is not a list");
    const bool last = static_cast<long long>(page.size()) < per_page;
    return {std::move(page), last};
}

void BaseShow::_run_page_loops(const std::vector<PageLoop>& loops, const TakeResult& take, const char* loops_noun,
                               const PageLoops::GoesOn& goes_on) const {
    std::vector<PageLoops::Loop> scheduled;
    scheduled.reserve(loops.size());
    for (const PageLoop& loop : loops) {
        PageLoops::Loop& run = scheduled.emplace_back();
        run.failure = loop.failure;
        run.refusal = loop.refusal;
        run.item_limit = loop.item_limit;
        if (loop.failure || !loop.refusal.empty()) continue;
        if (loop.user) {
            run = ctx_.service.user_loop();
            continue;
        }
        const Service& service = ctx_.service;
        run.address = [&service, &loop](long long page) {
            return service.page_address(loop.key, loop.values, page, loop.tail);
        };
        run.read = [this, plan = loop.plan](std::string body, const std::string& shown_address, size_t items) {
            return _read_page(std::move(body), shown_address, *plan, items);
        };
    }
    ctx_.service.page_loops(max_pages)
        .run(scheduled, goes_on, take, [&](size_t loops_done) {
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
    _run_page_loops({PageLoop{key, values, tail, &plan, nullptr, "", false, item_limit}},
                    [&items](LoopResult& result) { items = std::move(result.items); });
    return items;
}
