#pragma once

#include <cstddef>
#include <vector>

#include "service/items.h"

// The issue listing's passes (assigned, created) joined into one list: merged by the key both were
// asked to be sorted by, and each issue listed once, where it first appears.
struct IssueSlots {
    // What tells two issues apart, in this order: the service's id of the issue, its page, its API
    // address, then its repository's full name with its number.
    size_t id, html_url, url, repository_full_name, number;
    size_t time;  // the sort key: created_at or updated_at
};

// Each pass is in the service's order for the key. The joined list keeps each pass's order and puts
// an issue of a later pass before one of an earlier pass only when its time comes strictly first
// (`descending`: the later time first); an issue whose time is missing or not an RFC 3339 time is
// compared with none, and stays behind the earlier pass's issue before it. The first N issues of
// the joined list are among the first N of each pass: a limit needs no more pages of a pass.
Items joined_issues(std::vector<Items> passes, const IssueSlots& slots, bool descending);
