#include "show/page_loops.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "exception.h"
#include "failure.h"
#include "json/json_count.h"

namespace {

// A positive integer of at most 18 digits; 0 for anything else.
long long positive_integer(const std::string& text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoll(text);
}

// One page loop while the loops run side by side.
struct LoopState {
    long long asked = 0;      // the highest page asked for
    long long read = 0;       // the pages read, in order
    long long full = 0;       // the highest page known to be full
    long long announced = 0;  // the pages page 1 announced (0: none)
    long long open = 0;       // its requests under way
    bool done = false;        // its result is complete; answers still to come are dropped
    // A page that could not be asked for (its address, the bound of pages): that ends the run when
    // the page's turn comes, whatever kind of failure it was.
    long long unasked = 0;
    std::exception_ptr unasked_failure;
    std::map<long long, std::string> addresses;
    std::map<long long, RequestsApi::GetResult> waiting;  // answers (or failures) before their turn
};

}  // namespace

long long PageLoops::announced_pages(const std::string& total_pages, const std::string& total_count,
                                     long long per_page, long long max_pages) {
    long long pages = positive_integer(total_pages);
    if (pages == 0) {
        const long long count = positive_integer(total_count);
        pages = count / per_page + (count % per_page != 0);
    }
    return pages <= max_pages ? pages : 0;
}

void PageLoops::run(const std::vector<Loop>& loops, bool catch_refusals, const Take& take, const Progress& progress) {
    std::vector<LoopState> states(loops.size());
    std::vector<Result> results(loops.size());
    std::map<size_t, std::pair<size_t, long long>> page_of_ticket;  // ticket: loop, page
    size_t next_take = 0, started = 0;
    long long open = 0;
    size_t start_limit = loops.size();  // no loop after one that ends the run is started

    const auto finish = [&](size_t i) {
        states[i].done = true;
        states[i].waiting.clear();
        if (results[i].failure) start_limit = std::min(start_limit, i + 1);
    };
    // The next page loop i may ask for now, or 0.
    const auto wanted = [&](size_t i) -> long long {
        const LoopState& state = states[i];
        if (state.done || state.unasked != 0) return 0;
        long long allowed = std::max(state.announced, state.full + 1);
        // Pages past those that hold the limit's items are not asked for.
        const long long limit = loops[i].item_limit;
        if (limit > 0) allowed = std::min(allowed, limit / per_page_ + (limit % per_page_ != 0));
        return state.asked < allowed ? state.asked + 1 : 0;
    };
    // Asks for the page; what keeps it from being sent is reported at that page's turn.
    const auto ask = [&](size_t i, long long page) {
        LoopState& state = states[i];
        state.asked = page;
        try {
            const std::string address = loops[i].address(page);
            state.addresses[page] = address;
            if (page > max_pages_)
                throw std::runtime_error("stopped before " + api_.shown_address(address) + ": a listing reads at most " +
                                         std::to_string(max_pages_) + " pages");
            page_of_ticket[api_.start_get(address)] = {i, page};
            ++state.open;
            ++open;
        } catch (...) {
            if (state.unasked == 0) {
                state.unasked = page;
                state.unasked_failure = std::current_exception();
            }
        }
    };
    // Fills the free places with the pages the loops want, the earlier loops first.
    const auto fill = [&]() {
        const long long bound = api_.side_by_side(parallel_, streams_);
        for (size_t i = next_take; i < std::min(started, start_limit) && open < bound; ++i)
            for (long long page = wanted(i); page != 0 && open < bound; page = wanted(i)) ask(i, page);
        for (; started < start_limit && open < bound; ++started) {
            if (loops[started].failure) {
                results[started].failure = loops[started].failure;
                finish(started);
            } else if (!loops[started].refusal.empty()) {
                results[started].refusal = loops[started].refusal;
                finish(started);
            } else {
                ask(started, 1);
            }
        }
    };
    // Reads page `page` of loop i, whose answer has come at its turn; true when the loop goes on.
    const auto read_page = [&](size_t i, long long page, RequestsApi::GetResult got) {
        LoopState& state = states[i];
        Items& items = results[i].items;
        const std::string& address = state.addresses[page];
        if (got.failure) std::rethrow_exception(got.failure);
        if (loops[i].single) {
            items.append(loops[i].read(check_answer(std::move(got.body), api_.shown_address(address)), address).page);
            state.read = page;
            return false;
        }
        if (page > 1 && got.body == items.last_body())
            throw UnreadableAnswer("the answer of " + api_.shown_address(address) +
                                   " repeats the previous page: the service ignores the page number");
        if (page == 1) state.announced = announced_pages(got.total_pages, got.total_count, per_page_, max_pages_);
        // The next page is asked for as soon as this one is known to be full, by a count that is
        // exact for JSON text; a page that then fails the check ends the loop, and the request
        // already sent is abandoned like those past a loop's end.
        if (static_cast<long long>(count_list_items(got.body)) >= per_page_) {
            state.full = page;
            fill();
        }
        CheckedAnswer answer = check_answer(std::move(got.body), api_.shown_address(address), loops[i].maps_only);
        PageItems read = loops[i].read(std::move(answer), address);
        items.append(std::move(read.page));
        state.read = page;
        // The reading has the last word: a page it finds full has its next one asked for, whatever
        // the count found.
        if (!read.last) state.full = std::max(state.full, page);
        const long long limit = loops[i].item_limit;
        return !read.last && !(limit > 0 && static_cast<long long>(items.size()) >= limit);
    };
    // Reads the answers of loop i that have come, in page order, as far as they go.
    const auto read_waiting = [&](size_t i) {
        LoopState& state = states[i];
        while (!state.done) {
            if (state.unasked == state.read + 1) {
                results[i].failure = state.unasked_failure;
                return finish(i);
            }
            const auto next = state.waiting.find(state.read + 1);
            if (next == state.waiting.end()) return;
            RequestsApi::GetResult got = std::move(next->second);
            state.waiting.erase(next);
            try {
                if (!read_page(i, state.read + 1, std::move(got))) finish(i);
            } catch (const BaseCustomException& e) {
                if (catch_refusals && failure_row(e.kind).pull_request_listing_goes_on) results[i].refusal = e.message;
                else results[i].failure = std::current_exception();
                finish(i);
            } catch (...) {
                results[i].failure = std::current_exception();
                finish(i);
            }
        }
    };

    try {
        while (next_take < loops.size()) {
            if (states[next_take].done) {
                if (results[next_take].failure) std::rethrow_exception(results[next_take].failure);
                take(results[next_take]);
                results[next_take] = Result{};
                ++next_take;
                continue;
            }
            fill();
            for (size_t i = next_take; i < started; ++i) read_waiting(i);
            if (states[next_take].done) continue;
            RequestsApi::GetResult got = api_.next_get();
            const auto [i, page] = page_of_ticket.at(got.ticket);
            page_of_ticket.erase(got.ticket);
            --states[i].open;
            --open;
            if (!states[i].done) states[i].waiting[page] = std::move(got);
            read_waiting(i);
            if (progress) progress(next_take);
        }
    } catch (...) {
        api_.abandon_gets();
        throw;
    }
    // Pages past a loop's last one may still be under way (totals that were too high).
    if (open > 0) api_.abandon_gets();
}
