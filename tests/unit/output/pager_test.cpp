// How tall a text stands on a terminal, which decides whether it goes through the pager, and which
// pager a run chooses.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "output/pager.h"

namespace {

// A line end closes a row and does not open another, so "a\nb\nc" and the same text with a final
// line end both have 3 rows. Five wide characters take 10 columns, which is 2 rows at width 8.
TEST(Pager, RowsOfAText) {
    struct Case {
        std::string name;
        std::string text;
        // Terminal columns; 0 means unknown, and then each line counts as one row.
        unsigned width;
        size_t rows;
    };
    const std::vector<Case> cases = {
        {"nothing", "", 80, 0},
        {"lines, the last without a line end", "a\nb\nc", 80, 3},
        {"an empty line is a row", "a\n\nb\n", 80, 3},
        {"a line as wide as the terminal stays one row", std::string(80, 'x') + "\n", 80, 1},
        {"one column more wraps", std::string(81, 'x') + "\n", 80, 2},
        {"wide characters take two columns", "修复修复修\n", 8, 2},
        {"colour escapes take none", "\x1b[0;32m" + std::string(10, 'x') + "\x1b[0m\n", 10, 1},
        {"a hyperlink's address takes none", "\x1b]8;;https://example.com/long/address\x1b\\link\x1b]8;;\x1b\\\n", 10, 1},
        {"width unknown: lines are not wrapped", std::string(500, 'x') + "\nb\n", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows_of(c.text, c.width), c.rows);
    }
}

TEST(Pager, TheChosenCommand) {
    struct Case {
        std::string name;
        // Unset and empty differ: unset falls through to PAGER, empty turns the pager off.
        const char* vantle_pager;  // nullptr: unset
        const char* pager;
        std::string command;
    };
    const std::vector<Case> cases = {
        {"VANTLE_PAGER first", "most -s", "more", "most -s"},
        {"PAGER next", nullptr, "more", "more"},
        {"blanks around are dropped", "  less -R \t", nullptr, "less -R"},
        {"an empty VANTLE_PAGER is none, whatever PAGER says", "", "more", ""},
        {"cat is none", nullptr, " cat ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables are set or removed for every case, so neither the previous case nor the
        // caller's environment decides the result.
        c.vantle_pager ? setenv("VANTLE_PAGER", c.vantle_pager, 1) : unsetenv("VANTLE_PAGER");
        c.pager ? setenv("PAGER", c.pager, 1) : unsetenv("PAGER");
        EXPECT_EQ(pager_command(), c.command);
    }
    // The environment belongs to the whole process, so later tests would otherwise see the last
    // case's values.
    unsetenv("VANTLE_PAGER");
    unsetenv("PAGER");
}

}  // namespace
