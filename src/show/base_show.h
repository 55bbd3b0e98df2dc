#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "api/answer.h"
#include "command_options.h"
#include "command_settings.h"
#include "json/json_text.h"

// The items of a listing: the pages as received, and the items in listing order.
class Items {
public:
    struct Item {
        const Page* page;
        size_t index;
        const Field& self() const { return page->item(index); }
        const Field& at(size_t slot) const { return page->field(index, slot); }
    };

    // Appends the page's items in their order.
    void append(Page page);
    void append(Items other);
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const Item& operator[](size_t index) const { return items_[index]; }
    std::vector<Item>::const_iterator begin() const { return items_.begin(); }
    std::vector<Item>::const_iterator end() const { return items_.end(); }
    // Keeps, in order, the items for which keep(item) holds.
    template <typename Keep>
    void keep_if(Keep keep) {
        std::erase_if(items_, [&keep](const Item& item) { return !keep(item); });
    }
    // Puts the items in the order of `order` (indices into the current order).
    void reorder(const std::vector<size_t>& order);
    // The body of the last page appended (empty when there is none).
    std::string_view last_body() const { return pages_.empty() ? std::string_view() : pages_.back()->body(); }

private:
    std::vector<std::shared_ptr<const Page>> pages_;
    std::vector<Item> items_;
};

// A display cell, as it is shown: text, or null (no data; printed empty).
struct Cell {
    Cell() = default;
    Cell(std::nullptr_t) {}
    Cell(const char* text) : text(text) {}
    Cell(std::string_view text) : text(text) {}
    bool is_null() const { return text.data() == nullptr; }
    std::string_view text;
};

// A display row for building rows by hand: the colour escape, then one cell per title.
struct DisplayRow {
    const char* colour;
    std::vector<Cell> cells;
};

// The display rows of a listing: per row the colour escape and one cell per title, in one table.
// Texts that are not views into an answer (visible forms, joined texts) are kept here.
class DisplayRows {
public:
    explicit DisplayRows(size_t width) : width_(width) {}
    DisplayRows(size_t width, const std::vector<DisplayRow>& rows);

    void reserve(size_t rows);
    // Starts a row; exactly one cell per title follows.
    void row(const char* colour) { colours_.push_back(colour); }
    void cell(Cell cell) { cells_.push_back(cell); }
    void cell(const char* text) { cells_.push_back(Cell(text)); }
    // A field from the service: text (in its visible form) or null; anything else is a diagnostic,
    // which names the field's `key` when one is given.
    void cell(const Field& field, std::string_view key = {});
    // A text made by the listing, shown in its visible form.
    void cell(std::string text);

    size_t size() const { return colours_.size(); }
    size_t width() const { return width_; }
    // A cell that was neither text nor null is reported when the rows are printed.
    void check_cells() const;
    const char* colour(size_t row) const { return colours_[row]; }
    const Cell& at(size_t row, size_t column) const { return cells_[row * width_ + column]; }

private:
    size_t width_;
    std::vector<const char*> colours_;
    std::vector<Cell> cells_;
    std::deque<std::string> texts_;
    std::string fault_;  // the diagnostic of the first cell that was neither text nor null
};

// Common base of the listing commands: settings, the current user, data requests, output modes.
class BaseShow : protected CommandSettings {
public:
    // options: the listing's parsed options (this reads the output mode and the column list).
    BaseShow(const ListingOptions& options, Context& ctx);
    virtual ~BaseShow() = default;

    // Display width: 2 for each code point U+4E00..U+9FA5, 1 for every other one; null is 0 wide.
    static long long _count_str_len(const Json& text);
    // The -c value: trimmed names in their order, without empty names and repeats.
    static std::vector<std::string> _parse_columns(std::string_view value);

    // Reading the service's answers: a missing field or a field of the wrong kind is a diagnostic.
    // `slot` names a field of the item's plan; the maps on its path must be there too.
    static const Field& _field(const Items::Item& item, size_t slot);
    static std::string _text_field(const Items::Item& item, size_t slot);
    // The text at the end of the slot's path; a missing level, or one of another kind, gives "".
    static std::string _nested_text(const Items::Item& item, size_t slot);
    // "[<state>]", with "None" for a null state.
    static std::string _state_cell(const Items::Item& item, size_t slot);
    // The user's login from the current-user record.
    static std::string _login_of(const Page& user);
    // A yes/no field: true or false, null as false, and gitcode's integer flags (0 or 1) alike.
    static bool _flag_field(const Items::Item& item, size_t slot);

protected:
    std::string _decode_auth() const;
    Json _requests_data(const std::string& address) const;
    // The current-user record, as the one item of a page.
    Page _get_user_info() const;

    // "?access_token=<token>&page=<page>&per_page=<per_page>" and the listing's own `tail`.
    std::string _page_address(const std::string& key, const std::vector<std::string>& values, long long page,
                              const std::string& tail) const;
    // One page loop: the operation, its placeholder values, the listing's own query parameters and
    // the fields read of each item.
    struct PageLoop {
        std::string key;
        std::vector<std::string> values;
        std::string tail;
        const FieldPlan* plan = nullptr;
        std::exception_ptr failure = nullptr;  // a loop that cannot start: the run ends at its turn
        std::string refusal;  // a loop refused before its first request: reported at its turn
    };
    // What one page loop gathered. `refusal` is the message of a refused page that ended it (when
    // refusals are caught); `failure` is what ends the whole run.
    struct LoopResult {
        Items items;
        std::string refusal;
        std::exception_ptr failure;
    };
    using TakeResult = std::function<void(LoopResult&)>;

    // Runs independent page loops side by side, at most `parallel` requests at a time, each loop's
    // pages in order, and hands the results to `take` in the order of `loops`: exactly what running
    // them one after the other gives. A failure that ends the run is thrown when its loop's turn
    // comes; requests still under way then are abandoned. `loops_noun` names the loops in the
    // progress line ("repositories"), or none.
    void _run_page_loops(const std::vector<PageLoop>& loops, bool catch_refusals, const TakeResult& take,
                         const char* loops_noun = nullptr) const;
    // One page's answer: guarded against a service that ignores the page number (an answer equal
    // to the previous page's), parsed with the plan and appended; false when it was the last.
    bool _read_page(Items& items, std::string body, const std::string& address, long long page,
                    const FieldPlan& plan) const;
    // The progress line: requests answered so far, and how many of the loops are done.
    void _show_progress(long long requests, size_t loops_done, size_t loops, const char* loops_noun) const;
    // Moves the page's items to `items`; false when the page was the last (fewer than per_page).
    bool _append_page(Items& items, Page page, const std::string& address) const;
    // The page loop: every item of every page of the operation `key`, in the order received.
    Items _get_pages(const std::string& key, const std::vector<std::string>& values, const std::string& tail,
                     const FieldPlan& plan) const;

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
    void _json_print(const Json& value) const;

    // The listing's output in the chosen mode: the items as JSON, or one display row per item.
    template <typename MakeRow>
    void _show_items(const Items& items, const std::vector<std::string>& titles, MakeRow make_row) const {
        if (json) return _json_print(items);
        DisplayRows rows(titles.size());
        rows.reserve(items.size());
        for (const Items::Item& item : items) make_row(item, rows);
        pretty ? _pretty_print(rows, titles) : _simple_print(rows, titles);
    }

public:
    // The most pages one page loop fetches; a loop that would go on ends with a diagnostic.
    long long max_pages = kMaxPages;
    static constexpr long long kMaxPages = 10000;
    // Requests under way at once: the profile's requests/parallel, 4 when it has none.
    long long parallel = 4;

protected:
    Context& ctx_;
    bool pretty = false;
    bool json = false;
    std::vector<std::string> columns;

private:
    mutable long long requests_done_ = 0;
    // Which titles are shown; all when no columns were chosen, else the failure of an unknown list.
    std::vector<bool> _selected(const std::vector<std::string>& titles) const;
};
