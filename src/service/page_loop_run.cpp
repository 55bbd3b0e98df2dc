/*
 * Runs several page loops over one pool of requests and gives their results in loop order. Each
 * step fills the free places, then takes one answer, whose ticket leads to its loop and page; the
 * answer waits there until read_waiting reaches that page and passes it to read_page. What a loop
 * fails with is stored in its result and thrown only when step comes to that loop, so a later
 * loop's failure cannot overtake an earlier loop's result.
 */
#include "service/page_loop_run.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "exception.h"
#include "json/json_count.h"

// xxHash compiled in from its header alone: no library more to load at start-up.
#define XXH_INLINE_ALL
#include <xxhash.h>

// Every byte of every page is hashed: a hash that runs at memory speed, not a byte at a time.
PageLoopRun::PageMark PageLoopRun::mark_of(const std::string& body) {
    return PageMark{body.size(), static_cast<size_t>(XXH3_64bits(body.data(), body.size()))};
}

void PageLoopRun::check_repeat(LoopState& state, long long page, const std::string& body, const std::string& address) {
    // try_emplace leaves an existing entry alone, so at->second is the page that first had this
    // mark: page 3 matching page 2 reports "the previous page", page 4 matching page 2 reports
    // "page 2".
    const auto [at, fresh] = state.marks.try_emplace(mark_of(body), page);
    if (fresh) return;
    const std::string earlier = at->second == page - 1 ? "the previous page" : "page " + std::to_string(at->second);
    throw UnreadableAnswer("the answer of " + api_.shown_address(address) + " repeats " + earlier +
                           ": the service ignores the page number");
}

UnreadableAnswer PageLoopRun::answers_too_large() const {
    return UnreadableAnswer("the listing's answers passed " + std::to_string(answers_bound_ >> 20) + " MiB, " +
                            std::to_string(PageLoops::kListingAnswers) +
                            " times the bound set by requests/max_answer_mib");
}

void PageLoopRun::count_answer(size_t i, size_t bytes) {
    states_[i].bytes += bytes;
    size_t read = taken_bytes_;
    // Loops after i may have read answers too, but they are left out: run one after the other,
    // they would not have started yet.
    for (size_t loop = next_take_; loop <= i; ++loop) read += states_[loop].bytes;
    if (read > answers_bound_) throw answers_too_large();
}

// The loops and the three callbacks are kept by reference, so they must outlive the run. The
// states and results get their full size here and never grow, which keeps references to their
// elements valid.
PageLoopRun::PageLoopRun(const PageLoops& scheduler, const std::vector<PageLoops::Loop>& loops,
                         const PageLoops::GoesOn& goes_on, const PageLoops::Take& take,
                         const PageLoops::Progress& progress)
    : api_(scheduler.api_),
      parallel_(scheduler.parallel_),
      streams_(scheduler.streams_),
      per_page_(scheduler.per_page_),
      max_pages_(scheduler.max_pages_),
      loops_(loops),
      goes_on_(goes_on),
      take_(take),
      progress_(progress),
      states_(loops.size()),
      results_(loops.size()),
      start_limit_(loops.size()),
      answers_bound_(PageLoops::kListingAnswers * api_.max_answer()) {}

void PageLoopRun::finish(size_t i) {
    states_[i].done = true;
    states_[i].waiting.clear();
    states_[i].marks = {};
    // With a failure in loop 2 the limit becomes 3, and loops 3 and up are neither started nor
    // asked for more pages. A refusal leaves the limit alone. The state's bytes are kept, as step
    // still adds them up.
    if (results_[i].failure) start_limit_ = std::min(start_limit_, i + 1);
}

long long PageLoopRun::wanted(size_t i) const {
    const LoopState& state = states_[i];
    if (state.done || state.unasked != 0) return 0;
    // A new loop has full 0 and may ask for page 1 alone. If page 1 announces 5 pages, pages 2 to
    // 5 are allowed at once; without totals, a full page 5 allows page 6.
    long long allowed = std::max(state.announced, state.full + 1);
    // Pages past those that hold the limit's items are not asked for.
    const long long limit = loops_[i].item_limit;
    // Rounded up: a limit of 250 items at 100 per page needs 3 pages.
    if (limit > 0) allowed = std::min(allowed, limit / per_page_ + (limit % per_page_ != 0));
    return state.asked < allowed ? state.asked + 1 : 0;
}

void PageLoopRun::ask(size_t i, long long page) {
    LoopState& state = states_[i];
    state.asked = page;
    try {
        const std::string address = loops_[i].address(page);
        state.addresses[page] = address;
        if (page > max_pages_)
            throw std::runtime_error("stopped before " + api_.shown_address(address) + ": a listing reads at most " +
                                     std::to_string(max_pages_) + " pages");
        page_of_ticket_[api_.start_get(address)] = {i, page};
        // Reached only when start_get accepted the request, so both counts match the tickets that
        // step takes back.
        ++state.open;
        ++open_;
    } catch (...) {
        if (state.unasked == 0) {
            state.unasked = page;
            state.unasked_failure = std::current_exception();
        }
    }
}

void PageLoopRun::fill() {
    const long long bound = api_.side_by_side(parallel_, streams_);
    // Loops already started come before new ones, and within them the earliest first, because
    // their results are handed over first.
    for (size_t i = next_take_; i < std::min(started_, start_limit_) && open_ < bound; ++i)
        for (long long page = wanted(i); page != 0 && open_ < bound; page = wanted(i)) ask(i, page);
    // finish may lower start_limit_ here, and the condition then stops the starting. Loops that
    // failed or were refused beforehand take no place among the open requests.
    for (; started_ < start_limit_ && open_ < bound; ++started_) {
        const PageLoops::Loop& loop = loops_[started_];
        if (loop.failure) {
            results_[started_].failure = loop.failure;
            finish(started_);
        } else if (!loop.refusal.empty()) {
            results_[started_].refusal = loop.refusal;
            finish(started_);
        } else {
            ask(started_, 1);
        }
    }
}

bool PageLoopRun::read_page(size_t i, long long page, RequestsApi::GetResult got) {
    LoopState& state = states_[i];
    const PageLoops::Loop& loop = loops_[i];
    Items& items = results_[i].items;
    // The reference survives the fill below, which may add addresses: a std::map does not move its
    // entries.
    const std::string& address = state.addresses[page];
    if (got.failure) std::rethrow_exception(got.failure);
    if (loop.single) {
        count_answer(i, got.body.size());
        items.append(loop.read(std::move(got.body), api_.shown_address(address), 1).page);
        state.read = page;
        return false;
    }
    // The repeat check and both counts need the body, so they come before loop.read, which takes
    // it away.
    check_repeat(state, page, got.body, address);
    count_answer(i, got.body.size());
    if (page == 1) state.announced = PageLoops::announced_pages(got.total_pages, got.total_count, per_page_, max_pages_);
    // The next page is asked for as soon as this one is known to be full, by a count that is exact
    // for JSON text; a page that then fails the check ends the loop, and the request already sent
    // is abandoned like those past a loop's end.
    const size_t count = count_list_items(got.body);
    if (static_cast<long long>(count) >= per_page_) {
        state.full = page;
        fill();
    }
    PageLoops::PageItems read = loop.read(std::move(got.body), api_.shown_address(address), count);
    items.append(std::move(read.page));
    state.read = page;
    // The reading has the last word: a page it finds full has its next one asked for, whatever the
    // count found.
    if (!read.last) state.full = std::max(state.full, page);
    // Items beyond the limit stay in the result: at 100 per page, a limit of 250 ends the loop
    // after page 3 with 300 items.
    const long long limit = loop.item_limit;
    return !read.last && !(limit > 0 && static_cast<long long>(items.size()) >= limit);
}

void PageLoopRun::read_waiting(size_t i) {
    LoopState& state = states_[i];
    while (!state.done) {
        // No answer will ever come for this page, so its stored failure takes the answer's place
        // once all pages before it are read. It does not go through goes_on_.
        if (state.unasked == state.read + 1) {
            results_[i].failure = state.unasked_failure;
            return finish(i);
        }
        const auto next = state.waiting.find(state.read + 1);
        if (next == state.waiting.end()) return;
        RequestsApi::GetResult got = std::move(next->second);
        state.waiting.erase(next);
        try {
            if (!read_page(i, state.read + 1, std::move(got))) finish(i);
        } catch (const BaseCustomException& e) {
            // Either way, the items of the pages read before stay in the result.
            if (goes_on_ && goes_on_(e)) results_[i].refusal = e.message;
            else results_[i].failure = std::current_exception();
            finish(i);
        } catch (...) {
            results_[i].failure = std::current_exception();
            finish(i);
        }
    }
}

void PageLoopRun::step() {
    if (states_[next_take_].done) {
        // The answers of the loops before are all counted now: a loop that passed the bound ends
        // the run there, whatever ended it later.
        taken_bytes_ += states_[next_take_].bytes;
        if (taken_bytes_ > answers_bound_) throw answers_too_large();
        if (results_[next_take_].failure) std::rethrow_exception(results_[next_take_].failure);
        take_(results_[next_take_]);
        // Lets go of the pages just handed over, so that memory does not grow with the number of
        // loops.
        results_[next_take_] = PageLoops::Result{};
        ++next_take_;
        return;
    }
    fill();
    // Needed before waiting: a loop whose page could not be asked for has no answer coming, and
    // only read_waiting notices it. If that completes the loop whose turn it is, the return below
    // avoids a wait for nothing.
    for (size_t i = next_take_; i < started_; ++i) read_waiting(i);
    if (states_[next_take_].done) return;
    RequestsApi::GetResult got = api_.next_get();
    const auto [i, page] = page_of_ticket_.at(got.ticket);
    page_of_ticket_.erase(got.ticket);
    --states_[i].open;
    --open_;
    // An answer for a loop already done is dropped, but its place is free again for the next fill.
    if (!states_[i].done) states_[i].waiting[page] = std::move(got);
    read_waiting(i);
    if (progress_) progress_(next_take_);
}
