#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "utils/command_settings.h"
#include "utils/json_text.h"

// A display row: the colour escape, then one cell per title (text or null; null prints empty).
struct DisplayRow {
    const char* colour;
    std::vector<Json> cells;
};

// Common base of the listing commands: settings, the current user, data requests, output modes.
class BaseShow : protected CommandSettings {
public:
    // kwargs: the named values of the parsed options (uses pretty, json and columns).
    BaseShow(const Json& kwargs, Context& ctx);
    virtual ~BaseShow() = default;

    // Display width: 2 for each code point U+4E00..U+9FA5, 1 for every other one; null is 0 wide.
    static long long _count_str_len(const Json& text);
    // The -c value: trimmed names in their order, without empty names and repeats.
    static std::vector<std::string> _parse_columns(std::string_view value);

    // Reading the service's answers: a missing field or a field of the wrong kind is a diagnostic.
    static const Json& _field(const Json& item, const char* key);
    static std::string _text_field(const Json& item, const char* key);
    // "[<state>]", with "None" for a null state.
    static std::string _state_cell(const Json& item);
    // The user's login from the current-user record.
    static std::string _login_of(const Json& user);
    // A yes/no field: true or false, null as false, and gitcode's integer flags (0 or 1) alike.
    static bool _flag_field(const Json& item, const char* key);

protected:
    std::string _decode_auth() const;
    Json _requests_data(const std::string& address) const;
    Json _get_user_info() const;

    // "?access_token=<token>&page=<page>&per_page=<per_page>" and the listing's own `tail`.
    std::string _page_address(const std::string& key, const std::vector<std::string>& values, long long page,
                              const std::string& tail) const;
    // One page loop: the operation, its placeholder values and the listing's own query parameters.
    struct PageLoop {
        std::string key;
        std::vector<std::string> values;
        std::string tail;
        std::exception_ptr failure;  // set for a loop that cannot start: the run ends at its turn
    };
    // What one page loop gathered. `refusal` is the message of a refused page that ended it (when
    // refusals are caught); `failure` is what ends the whole run.
    struct LoopResult {
        Json items = Json::array();
        std::string refusal;
        std::exception_ptr failure;
    };
    using TakeResult = std::function<void(LoopResult&)>;

    // Runs independent page loops side by side, at most `parallel` requests at a time, each loop's
    // pages in order, and hands the results to `take` in the order of `loops`: exactly what running
    // them one after the other gives. A failure that ends the run is thrown when its loop's turn
    // comes; requests still under way then are abandoned.
    // `loops_noun` names the loops in the progress line ("repositories"), or none.
    void _run_page_loops(const std::vector<PageLoop>& loops, bool catch_refusals, const TakeResult& take,
                         const char* loops_noun = nullptr) const;
    // One page's answer: guarded against a service that ignores the page number (an answer equal
    // to the previous page's), parsed, and its items moved to `items`; false when it was the last.
    bool _read_page(Json& items, std::string body, const std::string& address, long long page,
                    std::string& previous) const;
    // The progress line: requests answered so far, and how many of the loops are done.
    void _show_progress(long long requests, size_t loops_done, size_t loops, const char* loops_noun) const;
    // Moves the page's items to `items`; false when the page was the last (fewer than per_page).
    bool _append_page(Json& items, Json page, const std::string& address) const;
    // The page loop: every item of every page of the operation `key`, in the order received.
    Json _get_pages(const std::string& key, const std::vector<std::string>& values, const std::string& tail) const;

    void _pretty_print(const std::vector<DisplayRow>& rows, const std::vector<std::string>& titles) const;
    void _pretty_print_data(const std::vector<std::vector<std::string>>& lines) const;
    void _simple_print(const std::vector<DisplayRow>& rows, const std::vector<std::string>& titles) const;
    void _json_print(const Json& value) const;

    // The listing's output in the chosen mode: the items as JSON, or one display row per item.
    template <typename MakeRow>
    void _show_items(const Json& items, const std::vector<std::string>& titles, MakeRow make_row) const {
        if (json) return _json_print(items);
        std::vector<DisplayRow> rows;
        rows.reserve(items.size());
        for (const Json& item : items) rows.push_back(make_row(item));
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

// Named values of the parsed options.
bool kwarg_flag(const Json& kwargs, const char* name);
// The text an option value takes in a query: its text, or "None" when it was not given.
std::string kwarg_text(const Json& kwargs, const char* name);
