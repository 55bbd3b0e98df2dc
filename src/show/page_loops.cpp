#include "show/page_loops.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "api/requests_api.h"
#include "exception.h"
#include "failure.h"

namespace {

// The state of one page loop while the loops run side by side.
struct LoopState {
    long long page = 0;
    std::string address;
    bool done = false;
};

// One page's answer: guarded against a service that ignores the page number (an answer equal to
// the previous page's), read and appended; false when it was the last.
bool read_page(const RequestsApi& api, const PageLoops::Loop& loop, Items& items, std::string body,
               const LoopState& state) {
    if (state.page > 1 && body == items.last_body())
        throw UnreadableAnswer("the answer of " + api.shown_address(state.address) +
                               " repeats the previous page: the service ignores the page number");
    PageLoops::PageItems read = loop.read(std::move(body), state.address);
    items.append(std::move(read.page));
    return !read.last;
}

}  // namespace

void PageLoops::run(const std::vector<Loop>& loops, bool catch_refusals, const Take& take, const Progress& progress) {
    std::vector<LoopState> states(loops.size());
    std::vector<Result> results(loops.size());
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
            state.address = loops[i].address(state.page);
            if (state.page > max_pages_)
                throw std::runtime_error("stopped before " + api_.shown_address(state.address) +
                                         ": a listing reads at most " + std::to_string(max_pages_) + " pages");
            loop_of_ticket[api_.start_get(state.address)] = i;
        } catch (...) {
            results[i].failure = std::current_exception();
            finish(i);
        }
    };
    const auto read_answer = [&](RequestsApi::GetResult& got) {
        const size_t i = loop_of_ticket.at(got.ticket);
        loop_of_ticket.erase(got.ticket);
        bool more = false;
        try {
            if (got.failure) std::rethrow_exception(got.failure);
            more = read_page(api_, loops[i], results[i].items, std::move(got.body), states[i]);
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
                results[next_take] = Result{};
                ++next_take;
                continue;
            }
            for (; running < static_cast<size_t>(parallel_) && next_start < start_limit; ++next_start) {
                ++running;
                request_next_page(next_start);
            }
            if (states[next_take].done) continue;
            RequestsApi::GetResult got = api_.next_get();
            read_answer(got);
            if (progress) progress(next_take);
        }
    } catch (...) {
        api_.abandon_gets();
        throw;
    }
}
