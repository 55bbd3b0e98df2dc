#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "api/answer.h"
#include "command_options.h"
#include "json/json_text.h"
#include "show/display_rows.h"
#include "show/field_readers.h"
#include "service/items.h"
#include "service/page_loops.h"

// Common base of the listing commands: settings, the current user, data requests, output modes.
class BaseShow : public FieldReaders {
public:
    // options: the listing's parsed options (this reads the output mode and the column list).
    BaseShow(const ListingOptions& options, Context& ctx);
    virtual ~BaseShow() = default;

    // The -c value: trimmed names in their order, without empty names and repeats.
    static std::vector<std::string> _parse_columns(std::string_view value);

protected:
    // The current-user record, as the one item of a page.
    Page _get_user_info() const;
    const ServiceRules& rules() const { return ctx_.service.rules(); }
    // One page loop: the operation, its placeholder values, the listing's own query parameters and
    // the fields read of each item.
    struct PageLoop {
        std::string key;
        std::vector<std::string> values;
        std::string tail;
        const FieldPlan* plan = nullptr;
        std::exception_ptr failure = nullptr;  // a loop that cannot start: the run ends at its turn
        std::string refusal;  // a loop refused before its first request: reported at its turn
        bool user = false;    // the current user's request rather than a page loop (_user_loop)
        long long item_limit = 0;  // the loop stops once it has this many items; 0: all pages
    };
    using LoopResult = PageLoops::Result;
    // The current-user request as a loop of _run_page_loops, so that it travels beside the first
    // pages of a listing that does not wait for its answer; its result holds the record as one item.
    static PageLoop _user_loop();
    using TakeResult = PageLoops::Take;

    // Runs independent page loops side by side (PageLoops), at most `parallel` requests at a time,
    // and hands the results to `take` in the order of `loops`. `loops_noun` names the loops in the
    // progress line ("repositories"), or none; `goes_on` is the listing's rule for going on past a
    // refusal that ended one loop (none: the refusal ends the run).
    void _run_page_loops(const std::vector<PageLoop>& loops, const TakeResult& take, const char* loops_noun = nullptr,
                         const PageLoops::GoesOn& goes_on = {}) const;
    // One page's answer read with the plan (`items`: about how many it holds); the last page is the
    // first with fewer than per_page items. `shown_address`: the page's address as messages show it.
    PageLoops::PageItems _read_page(std::string body, const std::string& shown_address, const FieldPlan& plan,
                                    size_t items) const;
    // The progress line: requests answered so far, and how many of the loops are done.
    void _show_progress(long long requests, size_t loops_done, size_t loops, const char* loops_noun) const;
    // The page loop: every item of every page of the operation `key`, in the order received.
    // With `item_limit`, paging stops once that many items are had.
    Items _get_pages(const std::string& key, const std::vector<std::string>& values, const std::string& tail,
                     const FieldPlan& plan, long long item_limit = 0) const;

    void _pretty_print(const DisplayRows& rows, const std::vector<std::string>& titles) const;
    // The cells of a table as shown, row by row: the display width of each, and for each cell cut
    // short its index and the bytes kept before the cut mark, in order.
    struct ShownCells {
        std::vector<unsigned> widths;
        std::vector<std::pair<size_t, size_t>> cuts;
    };
    // Writes the title line and the data lines; `widths` are the column widths.
    void _pretty_print_data(const DisplayRows& rows, const std::vector<std::string>& titles,
                            const std::vector<long long>& widths, const ShownCells& cells) const;
    void _simple_print(const DisplayRows& rows, const std::vector<std::string>& titles) const;
    void _json_print(const Items& items) const;

    // The listing's output in the chosen mode: the items as JSON, or one display row per item.
    // With -limit, only the first `limit` items are shown. A terminal gets it through the pager.
    template <typename MakeRow>
    void _show_items(const Items& items, const std::vector<std::string>& titles, MakeRow make_row) const {
        Output::Held held(ctx_.output);
        if (limit > 0 && static_cast<long long>(items.size()) > limit) {
            Items first = items;
            first.keep_first(static_cast<size_t>(limit));
            _write_items(first, titles, make_row);
        } else {
            _write_items(items, titles, make_row);
        }
        held.done();
    }
    template <typename MakeRow>
    void _write_items(const Items& items, const std::vector<std::string>& titles, MakeRow make_row) const {
        if (json) return _json_print(items);
        DisplayRows rows(titles.size());
        rows.reserve(items.size());
        for (const Items::Item& item : items) make_row(item, rows);
        pretty ? _pretty_print(rows, titles) : _simple_print(rows, titles);
    }

public:
    // The most pages one page loop fetches; a loop that would go on ends with a diagnostic.
    long long max_pages = kMaxPages;
    static constexpr long long kMaxPages = PageLoops::kMaxPages;

protected:
    Context& ctx_;
    long long per_page = 0;
    bool pretty = false;
    bool json = false;
    std::vector<std::string> columns;
    long long limit = 0;  // -limit: the most items shown; 0 for all
    // The columns shown when -c names none: the first this many titles; 0 for all.
    size_t default_columns = 0;

private:
    mutable long long requests_done_ = 0;
    // Which titles are shown; all when no columns were chosen, else the failure of an unknown list.
    std::vector<bool> _selected(const std::vector<std::string>& titles) const;
};
