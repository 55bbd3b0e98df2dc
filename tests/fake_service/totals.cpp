/*
 * Keeps one process-wide setting, changed through the returned reference, and writes list totals
 * from it into response headers, true or falsified.
 */
#include "totals.h"

Totals& totals_setting() {
    static Totals totals;
    return totals;
}

void announce_totals(httplib::Response& response, long long items, long long per_page) {
    const Totals& totals = totals_setting();
    if (totals.form == "none") return;
    long long count = items;
    if (totals.lie == "high") count = items * 2 + 5 * per_page;
    if (totals.lie == "low") count = items / 3;
    // Rounds up, so per_page must not be zero: 250 items at 100 give 3 pages, "high" 1000 and 10,
    // "low" 83 and 1.
    const long long pages = (count + per_page - 1) / per_page;
    const std::string count_text = totals.lie == "garbage" ? "lots" : std::to_string(count);
    const std::string pages_text = totals.lie == "garbage" ? "-1" : std::to_string(pages);
    const bool gitee = totals.form == "gitee";
    response.set_header(gitee ? "total_count" : "x-total", count_text);
    response.set_header(gitee ? "total_page" : "x-total-pages", pages_text);
}
