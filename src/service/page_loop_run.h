#pragma once

// One run of PageLoops: what the loops share while they run side by side (their states, their
// results, the requests under way), and the scheduler's steps over it.

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "service/page_loops.h"

class PageLoopRun {
public:
    PageLoopRun(const PageLoops& scheduler, const std::vector<PageLoops::Loop>& loops, const PageLoops::GoesOn& goes_on,
                const PageLoops::Take& take, const PageLoops::Progress& progress);

    // Every loop's result has been handed over.
    bool done() const { return next_take_ == loops_.size(); }
    // One turn: hands over the next result when it is complete, else asks for what may be asked
    // for, reads what has come, and waits for the next answer. Throws what ends the run.
    void step();
    // Requests still under way (pages past a loop's last one, after totals that were too high).
    bool requests_open() const { return open_ > 0; }

private:
    // A page as the later pages of its loop are compared with, to tell a service that ignores the
    // page number: its length and hash, so that no page's memory is kept for the comparison.
    struct PageMark {
        size_t size = 0;
        size_t hash = 0;
        bool operator==(const PageMark&) const = default;
    };
    struct MarkHash {
        size_t operator()(const PageMark& mark) const { return mark.hash ^ mark.size; }
    };
    // One page loop while the loops run side by side.
    struct LoopState {
        long long asked = 0;      // the highest page asked for
        long long read = 0;       // the pages read, in order
        long long full = 0;       // the highest page known to be full
        long long announced = 0;  // the pages page 1 announced (0: none)
        long long open = 0;       // its requests under way
        bool done = false;        // its result is complete; answers still to come are dropped
        // A page that could not be asked for (its address, the bound of pages): that ends the run
        // when the page's turn comes, whatever kind of failure it was.
        long long unasked = 0;
        std::exception_ptr unasked_failure;
        std::unordered_map<PageMark, long long, MarkHash> marks;  // of the pages read: the first page of each
        size_t bytes = 0;                                         // of the answers read
        std::map<long long, std::string> addresses;
        std::map<long long, RequestsApi::GetResult> waiting;  // answers (or failures) before their turn
    };

    void finish(size_t i);
    // The next page loop i may ask for now, or 0.
    long long wanted(size_t i) const;
    // Asks for the page; what keeps it from being sent is reported at that page's turn.
    void ask(size_t i, long long page);
    // Fills the free places with the pages the loops want, the earlier loops first.
    void fill();
    // Reads page `page` of loop i, whose answer has come at its turn; true when the loop goes on.
    bool read_page(size_t i, long long page, RequestsApi::GetResult got);
    static PageMark mark_of(const std::string& body);
    // Ends the loop when the page repeats an earlier one.
    void check_repeat(LoopState& state, long long page, const std::string& body, const std::string& address);
    // Counts the answer read by loop i against the bound of the listing's answers.
    void count_answer(size_t i, size_t bytes);
    // The failure of a listing whose answers passed their bound.
    UnreadableAnswer answers_too_large() const;
    // Reads the answers of loop i that have come, in page order, as far as they go.
    void read_waiting(size_t i);

    RequestsApi& api_;
    long long parallel_;
    long long streams_;
    long long per_page_;
    long long max_pages_;
    const std::vector<PageLoops::Loop>& loops_;
    const PageLoops::GoesOn& goes_on_;
    const PageLoops::Take& take_;
    const PageLoops::Progress& progress_;

    std::vector<LoopState> states_;
    std::vector<PageLoops::Result> results_;
    std::map<size_t, std::pair<size_t, long long>> page_of_ticket_;  // ticket: loop, page
    size_t next_take_ = 0;
    size_t started_ = 0;
    long long open_ = 0;
    size_t start_limit_;  // no loop after one that ends the run is started
    // The bound of the answers a listing reads, all loops together, and those of the loops handed
    // over. The bound is checked as the answers are read, against the loops before, which may
    // not all be complete yet, and again as each loop is handed over: the run then ends where
    // running the loops one after the other ends it.
    size_t answers_bound_;
    size_t taken_bytes_ = 0;
};
