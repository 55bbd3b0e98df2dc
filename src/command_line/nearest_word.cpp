/*
 * Scores every candidate against the mistyped word with an edit distance and returns the best one.
 * Both sides lose their leading dashes before scoring, so "-repo" and "--repo" compare as equal;
 * the dash counts come back in when distances tie.
 */
#include "command_line/nearest_word.h"

#include <algorithm>
#include <string_view>

namespace {

// A word made only of dashes gives npos here, which min() turns into the word's length, so the
// substr() calls below stay in range and yield an empty view.
size_t dashes(std::string_view word) { return std::min(word.find_first_not_of('-'), word.size()); }

// Letters added, removed, changed, or two neighbours swapped (optimal string alignment).
size_t distance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b; row and
    // column 0 are pure additions or removals.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
            // A swap of neighbours costs 1: "cdm" against "cmd" gives 1, where two changes would
            // give 2. The i > 1 and j > 1 tests keep the i - 2 and j - 2 indexes valid.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

std::string nearest_word(const std::string& word, const std::vector<std::string>& candidates) {
    // Command lines are short; a word far longer than any candidate is no typing slip.
    constexpr size_t kLongest = 64;
    const std::string_view bare = std::string_view(word).substr(dashes(word));
    if (bare.empty() || bare.size() > kLongest) return "";
    const size_t allowed = std::max<size_t>(1, bare.size() / 3);
    std::string best;
    size_t best_distance = allowed + 1;
    bool best_dashes = false;
    for (const std::string& candidate : candidates) {
        const std::string_view candidate_bare = std::string_view(candidate).substr(dashes(candidate));
        const size_t d = distance(bare, candidate_bare);
        // A distance as large as the longer word means no letter was kept in place: "ab" against
        // "xy" is 2 of 2, so it is no suggestion.
        if (d >= std::max(bare.size(), candidate_bare.size())) continue;
        const bool same_dashes = dashes(candidate) == dashes(word);
        if (d < best_distance || (d == best_distance && same_dashes && !best_dashes)) {
            best = candidate;
            best_distance = d;
            best_dashes = same_dashes;
        }
    }
    return best;
}
