#pragma once

#include <httplib.h>

#include <string>

// The totals a list answer announces in its headers, as the services do: gitee's total_count and
// total_page, gitcode's x-total and x-total-pages, or none; and whether they lie.
struct Totals {
    std::string form = "none";  // none, gitee, gitcode
    std::string lie = "none";   // none, high, low, garbage
};

// The setting of this run (--totals, --totals-lie).
Totals& totals_setting();

// Adds the announced totals of a list of `items` served `per_page` to a page.
void announce_totals(httplib::Response& response, long long items, long long per_page);
