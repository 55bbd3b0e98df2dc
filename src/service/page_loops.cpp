#include "service/page_loops.h"

#include "service/page_loop_run.h"

namespace {

// A positive integer of at most 18 digits; 0 for anything else.
long long positive_integer(const std::string& text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoll(text);
}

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

void PageLoops::run(const std::vector<Loop>& loops, const GoesOn& goes_on, const Take& take, const Progress& progress) {
    PageLoopRun run(*this, loops, goes_on, take, progress);
    try {
        while (!run.done()) run.step();
    } catch (...) {
        api_.abandon_gets();
        throw;
    }
    // Pages past a loop's last one may still be under way (totals that were too high).
    if (run.requests_open()) api_.abandon_gets();
}
