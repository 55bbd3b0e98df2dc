// The listing renderer: settings, column selection, the three output modes, display widths.

#include <gtest/gtest.h>

#include <algorithm>

#include "constants/vocabulary.h"
#include "show/base_show.h"
#include "show/repos.h"
#include "show_harness.h"
#include "show/cell_text.h"
#include "text/visible_text.h"

using namespace show_test;

namespace {

// Expected outputs are built from the same constants the program uses, so a case spells out where
// a colour starts and ends, not which escape sequence it is.
const std::string G = GREEN, R = RED, M = MAGENTA, X = RESET;

// The using-declarations republish the three print methods and the constructors of BaseShow, so a
// test can drive one output mode directly with rows of its own, without running a listing command.
// _parse_columns is called on BaseShow itself and needs no such opening.
class Renderer : public BaseShow {
public:
    using BaseShow::_json_print;
    using BaseShow::_pretty_print;
    using BaseShow::_simple_print;
    using BaseShow::BaseShow;
};

// An empty columns value selects every column. Nothing is checked here: an unknown name only fails
// later, when a table is rendered.
ListingOptions modes(bool pretty, bool json, const std::string& columns) {
    ListingOptions options;
    options.pretty = pretty;
    options.json = json;
    options.columns = columns;
    return options;
}

// The order matters: chosen columns are printed in title order, whatever order the columns option
// names them in.
const std::vector<std::string> kRepoTitles = {"state", "full_name", "url"};

// The two repositories of the renderer's worked example.
std::vector<DisplayRow> example_rows() {
    // Each row is a colour followed by one cell per title. The longest entries, "[private]" with 9
    // columns and "kestrune/beta-tools" with 19, give the padded widths 10 and 20 that the pretty
    // cases expect.
    return {{GREEN, {"[public]", "kestrune/alpha", "U1"}}, {RED, {"[private]", "kestrune/beta-tools", "U2"}}};
}

// The renderer is constructed inside the captured lambda, so an error thrown by its constructor
// ends up in the Outcome just like one thrown while printing. The harness is declared outside,
// which keeps harness.ctx alive for as long as the renderer uses it. Only options.pretty picks the
// method; options.json plays no part here.
Outcome render(const ListingOptions& options, const DisplayRows& rows, const std::vector<std::string>& titles) {
    CommandHarness harness;
    return capture([&] {
        Renderer renderer(options, harness.ctx);
        options.pretty ? renderer._pretty_print(rows, titles) : renderer._simple_print(rows, titles);
    });
}

// Takes the column count from the titles, so each literal row must hold exactly as many cells as
// there are titles.
Outcome render(const ListingOptions& options, const std::vector<DisplayRow>& rows,
               const std::vector<std::string>& titles) {
    return render(options, DisplayRows(titles.size(), rows), titles);
}

// The out field is the complete expected text, compared for equality, so stray blanks, a missing
// line feed or a misplaced colour reset all fail the case.
struct RenderCase {
    std::string name;
    bool pretty;
    std::string columns;
    std::vector<DisplayRow> rows;
    std::vector<std::string> titles;
    std::string out;
};

// In pretty mode the colour covers the state cell together with its padding, and the reset follows
// before the next column. Widths come from titles and cells of the full table: "[private]" is 9
// wide, so the state column takes 10. Trailing blanks are trimmed from data lines but stay in the
// title line, which is why the title line for "full_name,state" still ends in 11 blanks.
TEST(ListingRenderer, WritesRowsByteForByte) {
    const std::vector<RenderCase> cases = {
        {"simple: cells joined by colon and blank, no titles, no colours", false, "", example_rows(), kRepoTitles,
         "[public]: kestrune/alpha: U1\n[private]: kestrune/beta-tools: U2\n"},
        {"pretty: widest entry plus one, the last column unpadded", true, "", example_rows(), kRepoTitles,
         M + "state     full_name           url" + X + "\n" +     //
             G + "[public]  " + X + "kestrune/alpha      U1\n" +  //
             R + "[private] " + X + "kestrune/beta-tools U2\n"},
        {"pretty: chosen columns in title order, widths of the full table", true, "full_name,state", example_rows(),
         kRepoTitles,
         M + "state     full_name           " + X + "\n" +  //
             G + "[public]  " + X + "kestrune/alpha\n" +    //
             R + "[private] " + X + "kestrune/beta-tools\n"},
        {"simple: unknown names ignored, repeats and blanks dropped", false, " url , state,bogus,url", example_rows(),
         kRepoTitles, "[public]: U1\n[private]: U2\n"},
        {"pretty: without the state column no escape in data lines", true, "url", example_rows(), kRepoTitles,
         M + "url" + X + "\nU1\nU2\n"},
        {"simple: empty or null last cell leaves a bare colon; empty middle cell two separators",
         false,
         "",
         {{GREEN, {"[a]", "", "x"}}, {GREEN, {"[b]", "y", nullptr}}, {GREEN, {"[c]", "y", ""}}},
         kRepoTitles,
         "[a]: : x\n[b]: y:\n[c]: y:\n"},
        {"pretty: null padded like an empty cell, trailing blanks trimmed only at the line end",
         true,
         "",
         {{GREEN, {"[a]", nullptr, "u"}}, {RED, {"[b]", "", nullptr}}},
         kRepoTitles,
         M + "state full_name url" + X + "\n" + G + "[a]   " + X + "          u\n" + R + "[b]   " + X + "\n"},
        {"pretty: last column wider than its title pads the title line",
         true,
         "",
         {{GREEN, {"[a]", "n", "https://u"}}},
         kRepoTitles,
         M + "state full_name url      " + X + "\n" + G + "[a]   " + X + "n         https://u\n"},
        {"pretty: four wide characters are 8 wide, 3 blanks under human_name",
         true,
         "",
         {{GREEN, {"[a]", "\u4e2d\u6587\u540d\u5b57", "x"}}},
         {"state", "human_name", "url"},
         M + "state human_name url" + X + "\n" + G + "[a]   " + X + "\u4e2d\u6587\u540d\u5b57   x\n"},
        {"simple: no rows is one line feed", false, "", {}, kRepoTitles, "\n"},
        {"pretty: no rows is the title line alone", true, "", {}, kRepoTitles, M + "state full_name url" + X + "\n"},
    };
    for (const auto& c : cases) {
        // All cases share one test body, so the trace is what tells a reader which case a failure
        // belongs to.
        SCOPED_TRACE(c.name);
        const Outcome outcome = render(modes(c.pretty, false, c.columns), c.rows, c.titles);
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(outcome.out, c.out);
    }
}

// One long value must not pad every line of a table: past 200 columns a cell is cut to 199 and
// ends with "…". Past 4096 bytes a cell is cut to fit with the "…" in tables and in simple lines
// alike, however few columns it takes; simple lines keep a cell of fewer bytes whole.
TEST(ListingRenderer, CellsAreCutPastTwoHundredColumnsOrFourKibibytes) {
    const std::string cjk = "\u4e2d";  // 2 columns
    // Repeats a whole string, since the std::string fill constructor repeats a single char and
    // these pieces take several bytes in UTF-8.
    const auto times = [](const std::string& piece, size_t n) {
        std::string text;
        for (size_t i = 0; i < n; ++i) text += piece;
        return text;
    };
    const std::string mark = "\u0301";  // a combining mark: 2 bytes, no column
    // The width field is given by hand rather than measured, so the expected padding does not
    // depend on the display_width function. An empty plain means that the simple line shows the
    // cell unchanged.
    struct CutCase {
        std::string name;
        std::string cell;
        std::string shown;  // in the table
        long long width;    // of the shown cell
        std::string plain = "";  // in a simple line, when not the cell itself
    };
    // Two limits are traced here. By columns, 101 wide characters take 202, so 99 of them (198)
    // stay and the mark makes 199; a 100th would end at 200 and leave no room. By bytes, the mark
    // itself takes 3, leaving 4093 for text: "a" and 2046 combining marks fill that exactly, while
    // three-byte characters stop at 1364, or 4092 bytes.
    const std::vector<CutCase> cases = {
        {"200 columns stay whole", std::string(200, 'x'), std::string(200, 'x'), 200},
        {"201 columns are cut", std::string(201, 'x'), std::string(199, 'x') + "\u2026", 200},
        {"100 wide characters stay whole", times(cjk, 100), times(cjk, 100), 200},
        {"a wide character across column 199 goes whole", times(cjk, 101), times(cjk, 99) + "\u2026", 199},
        {"a wide character up to column 199 stays", "a" + times(cjk, 100), "a" + times(cjk, 99) + "\u2026", 200},
        {"columns counted by character, not byte", times("\u00e9", 150), times("\u00e9", 150), 150},
        {"ten mebibytes", std::string(10 << 20, 'y'), std::string(199, 'y') + "\u2026", 200,
         std::string(4093, 'y') + "\u2026"},
        {"4096 bytes of two columns stay whole", "a" + times(mark, 2047) + "b", "a" + times(mark, 2047) + "b", 2},
        {"4097 bytes of one column are cut to 4093 and the mark", "a" + times(mark, 2048),
         "a" + times(mark, 2046) + "\u2026", 2, "a" + times(mark, 2046) + "\u2026"},
        {"a letter under 100,000 combining marks", "a" + times(mark, 100000), "a" + times(mark, 2046) + "\u2026", 2,
         "a" + times(mark, 2046) + "\u2026"},
        {"a simple line cuts by bytes only", times(cjk, 2000), times(cjk, 99) + "\u2026", 199,
         times(cjk, 1364) + "\u2026"},
    };
    const std::vector<std::string> titles = {"state", "title", "url"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The short second row shows that the long cell's column is padded to the cut width, not
        // to the original length. The c_str() pointer stays valid through both renderings because
        // the cases outlive the rows.
        const std::vector<DisplayRow> rows = {{GREEN, {"[a]", c.cell.c_str(), "u"}}, {RED, {"[b]", "t", "v"}}};
        const auto column = static_cast<size_t>(std::max<long long>(c.width, 5));  // "title" is 5 wide
        // A column takes its width plus one separating blank, less the 5 of "title". A cell 200
        // wide gives 196 blanks; a cell 2 wide leaves the column at 5 and gives one.
        const std::string pad(column + 1 - 5, ' ');
        Outcome outcome = render(modes(true, false, ""), rows, titles);
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(outcome.out, M + "state title" + pad + "url" + X + "\n" + G + "[a]   " + X + c.shown +
                                   std::string(column + 1 - static_cast<size_t>(c.width), ' ') + "u\n" + R + "[b]   " +
                                   X + "t" + std::string(column, ' ') + "v\n");
        // The same rows in simple mode: the 200-column limit does not apply, so 201 letters come
        // out whole and only cells past the byte limit are shortened.
        outcome = render(modes(false, false, ""), rows, titles);
        EXPECT_EQ(outcome.out, "[a]: " + (c.plain.empty() ? c.cell : c.plain) + ": u\n[b]: t: v\n");
    }
}

TEST(ListingRenderer, JsonModeWritesCompactOrIndentedTextAndIgnoresColumns) {
    struct JsonCase {
        bool pretty;
        Json value;
        std::string out;
    };
    // A braced list of pairs that start with a string becomes a JSON object. Json::array is
    // spelled out in the cases so that the outer level is surely an array.
    const Json repo{{"full_name", "kestrune/\u00e9"}, {"public", true}};
    const std::vector<JsonCase> cases = {
        {false, Json::array(), "[]"},
        {true, Json::array(), "[]\n"},
        {false, Json::array({repo}), R"([{"full_name": "kestrune/\u00e9", "public": true}])"},
        {true, Json::array({repo}), "[\n  {\n    \"full_name\": \"kestrune/\\u00e9\",\n    \"public\": true\n  }\n]\n"},
    };
    for (const auto& c : cases) {
        CommandHarness harness;
        // Being static, the empty plan is built once and outlives the Items of every case.
        static const FieldPlan kNoFields({});
        Items items;
        // The value is turned into text and read back as a page, so the printed output starts from
        // parsed input, not from the Json object itself.
        items.append(read_page(json_text(c.value), "", kNoFields));
        const Outcome outcome =
            capture([&] { Renderer(modes(c.pretty, true, "bogus"), harness.ctx)._json_print(items); });
        EXPECT_EQ(outcome.failure, "");
        EXPECT_EQ(outcome.out, c.out);
    }
}

// Unknown names are ignored as long as one name matches a title; when none does, rendering fails.
// The message lists the names as parsed: " bogus, ,other,bogus " becomes "bogus,other", trimmed,
// without the blank entry or the repeat. The check does not depend on rows, so an empty listing
// reports the mistake too instead of printing its usual line.
TEST(ListingRenderer, ColumnsNamingNoTitleFailInBothTableModesEvenWithoutRows) {
    for (const bool pretty : {false, true})
        for (const auto& rows : {example_rows(), std::vector<DisplayRow>{}}) {
            const Outcome outcome = render(modes(pretty, false, " bogus, ,other,bogus "), rows, kRepoTitles);
            EXPECT_TRUE(outcome.custom);
            EXPECT_EQ(outcome.failure,
                      "columns \"bogus,other\" not exists; the columns are: state, full_name, url");
            EXPECT_EQ(outcome.out, "");
        }
}

TEST(ListingRenderer, CellThatIsNeitherTextNorNullIsADiagnostic) {
    for (const bool pretty : {false, true}) {
        // The rows are filled by hand because the literal form used elsewhere in these tests
        // carries only text and null. A call to row() starts a row with its colour, then one
        // cell() call follows per title.
        DisplayRows rows(kRepoTitles.size());
        rows.row(GREEN);
        rows.cell("[a]");
        rows.cell(Field(Field::Kind::number, "42"));
        rows.cell("u");
        const Outcome outcome = render(modes(pretty, false, ""), rows, kRepoTitles);
        // This failure is not of the custom kind that a wrong columns value or a missing setting
        // produces. Nothing is printed, not even the title line in pretty mode.
        EXPECT_FALSE(outcome.custom);
        EXPECT_NE(outcome.failure.find("neither text nor null"), std::string::npos) << outcome.failure;
        EXPECT_EQ(outcome.out, "");
    }
}

// Names are split at commas and trimmed, the tab and the ideographic space U+3000 included. Empty
// entries vanish, and a repeated name keeps its first place. Comparison is case-sensitive, so
// "Title" and "title" are two names. A value of only commas and blanks gives the same empty list
// as an empty value.
TEST(ListingRenderer, ColumnListParser) {
    struct ParseCase {
        std::string value;
        std::vector<std::string> names;
    };
    const std::vector<ParseCase> cases = {
        {"", {}},
        {" , ,, ", {}},
        {" title , ,number, title ", {"title", "number"}},
        {"Title,title", {"Title", "title"}},
        {"\tstate\u3000,url", {"state", "url"}},
    };
    for (const auto& c : cases) EXPECT_EQ(BaseShow::_parse_columns(c.value), c.names) << c.value;
}

// Columns by Unicode's East Asian Width and emoji data, not by the locale.
TEST(ListingRenderer, DisplayWidthCountsTerminalColumns) {
    // The text is Json so that a case can hold null. The loop counts null as 0 itself, because
    // get<std::string>() throws on a null value.
    struct WidthCase {
        Json text;
        long long width;
    };
    const std::vector<WidthCase> cases = {
        {nullptr, 0},
        {"", 0},
        {"abc", 3},
        {"\u4e00\u9fa5\u9fa6\u9fff", 8},             // the whole block of ideographs, assigned or not
        {"\u3400", 2},                                // extension A
        {"\U00020000\U0002FFFD", 4},                 // plane 2, assigned or not
        {"\uff0c\uff1a\uff08\uff09\u3001\u3002", 12},  // full-width and ideographic punctuation
        {"\u304b\u30ab", 4},                          // hiragana, katakana
        {"\uff76", 1},                                 // half-width katakana
        {"\ud55c\uae00", 4},                          // Hangul syllables
        {"\u1100\u1161\u11a8", 2},                   // a conjoining Hangul syllable
        {"e\u0301", 1},                                // a combining mark
        {"a\u2061b\u00ad", 14},                       // format characters, the soft hyphen too, as \u2061
        {"\u200b", 6},                                // a zero-width space is shown as the text \u200b
        {"\u00e9\u00b1\u2026", 3},                   // Latin-1, ambiguous width: one column
        {"\U0001F600", 2},                             // emoji presentation
        {"\U0001F468\u200d\U0001F469\u200d\U0001F467", 2},  // a family: one ZWJ sequence
        {"\U0001F44D\U0001F3FD", 2},                  // a skin tone joins its emoji
        {"\u2764", 1},                                 // text presentation by default
        {"\u2764\ufe0f", 2},                          // asked to show as an emoji
        {"\u2764\ufe0f\u200d\U0001F525", 2},
        {"\U0001F1E8\U0001F1F3\U0001F1EF", 4},       // a flag, then a lone regional indicator
        {"a\u200d\U0001F600", 3},                     // a joiner after a letter joins nothing
        {"a\u4e2d\u6587", 5},
    };
    // A cell is as wide as its visible form.
    for (const auto& c : cases)
        EXPECT_EQ(c.text.is_null() ? 0 : display_width(visible_text(c.text.get<std::string>())), c.width) << c.text.dump();
}

// Each case removes several settings or just one, and the message must name the first that is
// read: the address settings come before requests.per_page, and the token comes last. A nested
// setting is reported by its last key alone, without "requests".
TEST(ListingSettings, FirstMissingSettingInReadingOrderIsReported) {
    struct MissingCase {
        std::vector<std::vector<std::string>> removed;  // key paths taken out of the profile
        bool without_token;
        std::string message;
    };
    const std::vector<MissingCase> cases = {
        {{{"api_url"}, {"per_page"}}, false, "read config failed: 'api_url'"},
        {{{"html_url"}, {"requests", "per_page"}}, true, "read config failed: 'html_url'"},
        {{{"requests", "per_page"}}, true, "read config failed: 'per_page'"},
        {{}, true, "read config failed: 'token'"},
    };
    for (const auto& c : cases) {
        Json profile = command_profile();
        // A path of one key is erased from the top level of the profile, a path of two from the
        // object under its first key. Longer paths are not supported.
        for (const auto& path : c.removed) path.size() == 1 ? profile.erase(path[0]) : profile[path[0]].erase(path[1]);
        // The token belongs to the user content, not to the profile, so it is removed by a flag
        // instead of a path.
        Json user = user_content();
        if (c.without_token) user.erase("token");
        CommandHarness harness(user, profile);
        // Constructing the renderer is enough to raise the error; no print method is called.
        const Outcome outcome = capture([&] { Renderer(modes(false, false, ""), harness.ctx); });
        EXPECT_TRUE(outcome.custom);
        EXPECT_EQ(outcome.failure, c.message);
        // A missing setting must stop the command before any request goes out.
        EXPECT_TRUE(harness.fake->sent.empty());
    }
}

}  // namespace
