#pragma once

// The page loops of a listing, run side by side: each loop asks for page 1, 2, ... of one
// operation until a page says it was the last; independent loops share one bound of requests
// under way, and their results are handed over in the order of the loops, exactly as running them
// one after the other, one request at a time, gives.
//
// Within a loop, the answers are read in page order. When page 1 announces the total of pages
// (or of items), pages 2 to that total are asked for side by side; past it, and without totals,
// page n+1 is asked for as soon as page n is known to be full (before it is read), so that
// reading one page overlaps the next one's travel.

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "api/answer.h"
#include "api/requests_api.h"
#include "exception.h"
#include "service/items.h"

class PageLoops {
public:
    // What one page's answer holds: its items, and whether it was the loop's last page.
    struct PageItems {
        Page page;
        bool last = false;
    };
    // One loop: the address of page n (1, 2, ...), and the reading of an answer's body (UTF-8
    // already checked), given the page's address as messages show it and about how many items its
    // list holds. Either function may throw; that ends the loop.
    struct Loop {
        std::function<std::string(long long page)> address;
        std::function<PageItems(std::string body, const std::string& shown_address, size_t items)> read;
        std::exception_ptr failure = nullptr;  // a loop that cannot start: the run ends at its turn
        std::string refusal;  // a loop refused before its first request: reported at its turn
        // One request rather than pages (the current user): its answer is read whole, and once.
        bool single = false;
        long long item_limit = 0;  // the loop ends once it has this many items; 0: no end but the last page
    };
    // What one loop gathered. `refusal` is the message of a refused page that ended it (when the
    // run goes on past it); `failure` is what ends the whole run.
    struct Result {
        Items items;
        std::string refusal;
        std::exception_ptr failure;
    };
    using Take = std::function<void(Result&)>;
    // Called after each answer: the loops whose results were handed over so far.
    using Progress = std::function<void(size_t loops_done)>;

    // The most pages one loop fetches; a loop that would go on ends with a diagnostic.
    static constexpr long long kMaxPages = 10000;
    // The answers one run reads, all loops together, are at most this many times the bound of one
    // answer (requests/max_answer_mib); a run that would read more ends with a diagnostic.
    static constexpr size_t kListingAnswers = 4;

    // `per_page`: the page size asked for; a page with fewer items is a loop's last. `parallel`
    // requests are under way at once over HTTP/1.1, `streams` (0: as many as `parallel`) while the
    // service answers over HTTP/2, where they share one connection.
    PageLoops(RequestsApi& api, long long parallel, long long per_page, long long max_pages = kMaxPages,
              long long streams = 0)
        : api_(api), parallel_(parallel), streams_(streams > 0 ? streams : parallel), per_page_(per_page),
          max_pages_(max_pages) {}

    // The pages that page 1's totals announce: the total of pages, else the total of items over
    // per_page; 0 (none) when neither is a positive integer or they pass `max_pages`.
    static long long announced_pages(const std::string& total_pages, const std::string& total_count,
                                     long long per_page, long long max_pages);

    // Whether the run goes on past a refusal of the service that ended one loop; the refusal's
    // message is then that loop's `refusal`. The listing decides (show pr); empty: never.
    using GoesOn = std::function<bool(const BaseCustomException& refusal)>;

    // Runs the loops, at most `parallel` (or `streams`) requests at a time, and hands each result to `take` in
    // the order of `loops`. A failure that ends the run is thrown when its loop's turn comes;
    // requests still under way then are abandoned. A refusal of the service (BaseCustomException)
    // ends only its loop when `goes_on` says so, else the run.
    void run(const std::vector<Loop>& loops, const GoesOn& goes_on, const Take& take, const Progress& progress = {});

private:
    friend class PageLoopRun;
    RequestsApi& api_;
    long long parallel_;
    long long streams_;
    long long per_page_;
    long long max_pages_;
};
