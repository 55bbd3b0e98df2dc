// The "did you mean" of a refused word: near slips find their word, anything else finds none.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line/nearest_word.h"

namespace {

TEST(NearestWord, SlipsFindTheirWordOthersNone) {
    const std::vector<std::string> words = {"config", "show", "fork", "issue", "pull", "status", "api"};
    const std::vector<std::string> options = {"-h", "--help", "-limit", "--limit", "-s", "--sort", "-state", "--state"};
    struct NearCase {
        std::string word;
        const std::vector<std::string>& candidates;
        std::string nearest;
    };
    const std::vector<NearCase> cases = {
        {"shwo", words, "show"},        // two letters swapped
        {"isue", words, "issue"},       // one left out
        {"pulls", words, "pull"},       // one too many
        {"statsu", words, "status"},
        {"list", words, ""},            // nothing alike
        {"x", words, ""},               // one letter shares nothing
        {"", words, ""},
        {"--limt", options, "--limit"},  // the same dashes win a tie
        {"-limt", options, "-limit"},
        {"-srot", options, "--sort"},    // the only name of that spelling
        {"-v", options, ""},             // -h is as near, but shares nothing
        {"--stat", options, "--state"},
        {std::string(100, 'a'), words, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(nearest_word(c.word, c.candidates), c.nearest) << c.word;
}

}  // namespace
