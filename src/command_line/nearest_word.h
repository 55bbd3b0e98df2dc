#pragma once

#include <string>
#include <vector>

// The candidate nearest to a mistyped `word`, for a "did you mean" after a refusal: the fewest
// letters added, removed, changed or swapped, leading dashes aside, at most one for every three
// letters (and at least one); a word that shares nothing with any candidate gets none (""). Of
// candidates equally near, one with as many leading dashes as `word` wins, else the first.
std::string nearest_word(const std::string& word, const std::vector<std::string>& candidates);
