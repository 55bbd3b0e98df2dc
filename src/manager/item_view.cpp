/*
 * Reads an issue or pull request and its comments through the service's page loops, then writes
 * both as one JSON text or as laid-out text. With the web option it reads the page address alone
 * and tries the browser. The two loop builders do not throw when an address cannot be formed: they
 * put the exception in the loop's failure, for the runner to meet.
 */
#include "manager/item_view.h"

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "json/json_text.h"
#include "manager/view_layout.h"
#include "manager/web_browser.h"

ItemView::ItemView(Kind kind, std::vector<std::string> values, const ViewOptions& options, Context& ctx)
    : kind_(kind), values_(std::move(values)), options_(options), ctx_(ctx) {
    ctx.output.need_stdout();
}

void ItemView::run() {
    if (options_.web) return _web();
    // The results come in the order of the loops: the item, then its comments.
    std::vector<Items> results;
    ctx_.service.page_loops().run({_item_loop(view_fields::item_plan()), _comments_loop()}, {},
                                  [&results](PageLoops::Result& result) { results.push_back(std::move(result.items)); });
    // These references point into results, which must stay alive until the output is written.
    const Page& item = *results.at(0)[0].page;
    const Items& comments = results.at(1);
    if (options_.json) return ctx_.output.page(_json(item, comments));
    // Stays empty when standard output is not a terminal, and view_text then gets no look to
    // apply.
    std::optional<MarkdownLook> look;
    if (ctx_.output.out_is_terminal()) {
        look.emplace();
        look->colour = look->links = ctx_.output.colour();
        // A width of 0 means none is known, and the look keeps its own default.
        if (ctx_.output.width() > 0) look->width = ctx_.output.width();
    }
    ctx_.output.page(view_text(item, comments, kind_ == Kind::pull_request, look));
}

// Where there is no browser to open, or the address is not the service's own, the address is
// written out for the user to take.
void ItemView::_web() {
    static const FieldPlan kAddressPlan({"html_url"});
    Items item;
    ctx_.service.page_loops().run({_item_loop(kAddressPlan)}, {},
                                  [&item](PageLoops::Result& result) { item = std::move(result.items); });
    const Field& html_url = item[0].at(0);
    const std::string address = html_url.is_text() ? field_text(html_url) : "";
    if (address.empty()) throw UnreadableAnswer("the answer for the item has no html_url");
    if (browser_at_hand() && on_web_host(address, ctx_.service.web_url()) && open_in_browser(address)) return;
    ctx_.output.out(Output::shown(address) + "\n");
}

// The item as received with a `comments` member holding every comment (in the place of a member
// of that name the item has, such as gitee's count).
std::string ItemView::_json(const Page& item, const Items& comments) const {
    // With an item {"number": "I8"} and one comment {"id": 5}, joined becomes {"number": "I8",
    // "comments": [{"id": 5}]}. An empty item takes no comma before the new member. A comments
    // member of the item's own is still in joined, ahead of the new one, when append_json_text
    // gets it.
    const Field whole = item.item(0);
    std::string_view text = whole.raw();
    text.remove_suffix(1);  // its closing brace
    std::string joined(text);
    joined += whole.empty ? "\"comments\": [" : ", \"comments\": [";
    for (size_t i = 0; i < comments.size(); ++i) {
        if (i > 0) joined += ", ";
        joined += comments[i].self().raw();
    }
    joined += "]}";
    std::string out;
    append_json_text(out, joined, false, 0, NumberForm::received);
    return out + "\n";
}

PageLoops::Loop ItemView::_item_loop(const FieldPlan& plan) const {
    PageLoops::Loop loop;
    const char* key = kind_ == Kind::issue ? "user_repo_issues_number" : "user_repo_pulls_number";
    try {
        // The address is built while the lambda is created, inside the try, so a failure is caught
        // here and not when the loop runs. The page number is ignored because there is one answer.
        loop.address = [address = ctx_.service.read_address(key, values_)](long long) { return address; };
    } catch (...) {
        loop.failure = std::current_exception();
        return loop;
    }
    loop.single = true;
    // The plan is captured by reference and must outlive the run of the loop.
    loop.read = [&plan](std::string body, const std::string& shown_address, size_t) {
        Page page = read_record(body, shown_address, plan);
        // Only a page of exactly one map passes; _json relies on that when it cuts off the closing
        // brace.
        if (page.size() != 1 || page.item(0).kind != Field::Kind::map)
            throw UnreadableAnswer("the answer of " + shown_address + " is not a JSON object");
        return PageLoops::PageItems{std::move(page), true};
    };
    return loop;
}

PageLoops::Loop ItemView::_comments_loop() const {
    const char* key = kind_ == Kind::issue ? "user_repo_issues_comments" : "user_repo_pulls_comments";
    try {
        return ctx_.service.list_loop(ctx_.service.read_address(key, values_), view_fields::comment_plan());
    } catch (...) {
        // Throwing here would end run before the item's loop had started.
        PageLoops::Loop loop;
        loop.failure = std::current_exception();
        return loop;
    }
}
