#include "show/joined_issues.h"

#include <optional>
#include <string>
#include <unordered_set>

#include "show/created_at.h"

namespace {

std::string text_of(const Field& field) {
    if (field.is_text()) return field_text(field);
    if (is_integer(field)) return std::string(field.raw());
    return "";
}

// The same issue comes back from both passes with the same id (gitee and gitcode give every issue
// one); failing that, the same page or API address; failing that, the same repository and number.
// An issue with none of them is never taken for another.
std::string identity(const Items::Item& issue, const IssueSlots& slots) {
    if (const std::string id = text_of(issue.at(slots.id)); !id.empty()) return "id " + id;
    if (const std::string page = text_of(issue.at(slots.html_url)); !page.empty()) return "page " + page;
    if (const std::string url = text_of(issue.at(slots.url)); !url.empty()) return "url " + url;
    const std::string repository = text_of(issue.at(slots.repository_full_name));
    const std::string number = text_of(issue.at(slots.number));
    if (!repository.empty() && !number.empty()) return "number " + repository + "#" + number;
    return "";
}

std::optional<CreatedAt> time_of(const Items::Item& issue, size_t slot) {
    const Field& time = issue.at(slot);
    if (!time.is_text()) return std::nullopt;
    try {
        return created_at_instant(field_text(time));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

Items joined_issues(std::vector<Items> passes, const IssueSlots& slots, bool descending) {
    Items all;
    // Per pass: its items' indices in `all` and their times.
    std::vector<std::vector<size_t>> indices(passes.size());
    std::vector<std::optional<CreatedAt>> times;
    for (size_t p = 0; p < passes.size(); ++p) {
        for (const Items::Item& issue : passes[p]) {
            indices[p].push_back(times.size());
            times.push_back(time_of(issue, slots.time));
        }
        all.append(std::move(passes[p]));
    }
    const auto before = [&](size_t a, size_t b) {
        if (!times[a] || !times[b]) return false;
        return descending ? *times[a] > *times[b] : *times[a] < *times[b];
    };
    // Merged pass by pass into what the earlier passes gave.
    std::vector<size_t> merged;
    for (const std::vector<size_t>& pass : indices) {
        std::vector<size_t> next;
        next.reserve(merged.size() + pass.size());
        size_t i = 0, j = 0;
        while (i < merged.size() || j < pass.size()) {
            const bool from_pass = i == merged.size() || (j < pass.size() && before(pass[j], merged[i]));
            next.push_back(from_pass ? pass[j++] : merged[i++]);
        }
        merged = std::move(next);
    }
    std::unordered_set<std::string> seen;
    std::vector<size_t> kept;
    kept.reserve(merged.size());
    for (const size_t index : merged) {
        const std::string id = identity(all[index], slots);
        if (id.empty() || seen.insert(id).second) kept.push_back(index);
    }
    all.reorder(kept);
    return all;
}
