// Each option of the grammar tables reaches its own field of the command's options struct: values,
// defaults, flags, and options that were not given.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "command_line/argparse.h"
#include "command_line/grammar.h"
#include "command_options.h"

namespace {

// The options of the command reached by `path`, parsed from `words` as its level of the parser does.
template <typename Options>
Options parse(std::initializer_list<const char*> path, const std::vector<std::string>& words) {
    // Only the options of the command's own table are added, so `words` starts after the command
    // words. Passing those words as well would hand the parser arguments that this level does not
    // expect.
    ArgumentParser parser("vantle");
    for (const OptionSpec& option : grammar::command(path).options) parser.add_argument(option);
    return parser.parse_args(words).options<Options>();
}

TEST(CommandOptions, ListingsGetEveryOptionOrItsDefault) {
    const auto defaults = parse<ShowIssuesOptions>({"show", "issue"}, {});
    EXPECT_FALSE(defaults.pretty || defaults.json || defaults.kestrune);
    EXPECT_EQ(defaults.columns, "");
    // Joining the fields checks four values in one comparison and also shows two of them being
    // swapped.
    EXPECT_EQ(defaults.filter + " " + defaults.sort + " " + defaults.direction + " " + defaults.state,
              "all created desc all");

    const auto issues = parse<ShowIssuesOptions>({"show", "issue"}, {"-kestrune", "-filter", "created", "-p", "-j", "-s",
                                                                     "updated", "-d", "asc", "-c", "a,b", "-state", "open"});
    EXPECT_TRUE(issues.pretty && issues.json && issues.kestrune);
    EXPECT_EQ(issues.columns, "a,b");
    EXPECT_EQ(issues.filter + " " + issues.sort + " " + issues.direction + " " + issues.state, "created updated asc open");

    // Giving a category leaves the state at its default, and the value of `-name` arrives in
    // `repo_name`.
    const auto named = parse<ShowPullRequestOptions>({"show", "pr"}, {"-name", "a/b", "-category", "tester", "--pretty"});
    EXPECT_EQ(named.repo_name, "a/b");
    EXPECT_EQ(named.category + " " + named.state, "tester all");
    EXPECT_TRUE(named.pretty);
    // A name that is not given has no value at all, rather than an empty text.
    EXPECT_FALSE(parse<ShowPullRequestOptions>({"show", "pr"}, {}).repo_name.has_value());

    const auto projects = parse<ShowProjectOptions>({"show", "proj"}, {"-create", "--sort", "pushed", "--json"});
    EXPECT_TRUE(projects.create && projects.json);
    // The direction of projects defaults to an empty text, unlike the `desc` of issues; the bar
    // makes that empty part visible.
    EXPECT_EQ(projects.sort + "|" + projects.direction, "pushed|");

    EXPECT_EQ(parse<ShowReposOptions>({"show", "repo"}, {}).owner, "kestrune");
    EXPECT_EQ(parse<ShowReposOptions>({"show", "repo"}, {"-owner", "src-kestrune"}).owner, "src-kestrune");
}

TEST(CommandOptions, ConfigGetsTheTokenAndTheApiType) {
    const auto given = parse<ConfigOptions>({"config"}, {"-token", "t", "-api-type", "gitcode"});
    EXPECT_EQ(given.token, "t");
    EXPECT_EQ(given.api_type, "gitcode");
    // A lone dash is accepted as the value of `-token` and not taken for an option, and an api
    // type that is not given stays absent instead of getting a default.
    EXPECT_FALSE(parse<ConfigOptions>({"config"}, {"-token", "-"}).api_type.has_value());
}

// What a value becomes as the parser takes it: the two-dash name of a one-dash option, "=" after
// either name, a number's leading "#", an old spelling of a choice, an empty default not offered.
TEST(CommandOptions, ValuesAsTheParserTakesThem) {
    struct ValueCase {
        std::vector<const char*> path;
        std::vector<std::string> words;
        std::string field;  // the option's destination
        std::string value;
    };
    // Values are looked up by destination and compared as text, so a limit is "2" and not a
    // number. `#I7` loses its `#` and becomes `I7`, `pushd` is turned into `pushed`, and an
    // explicitly empty direction is accepted although it is only the default.
    const std::vector<ValueCase> cases = {
        {{"show", "issue"}, {"--limit", "2"}, "limit", "2"},
        {{"show", "issue"}, {"--limit=3"}, "limit", "3"},
        {{"show", "issue"}, {"-limit=4"}, "limit", "4"},
        {{"show", "repo"}, {"--owner=src-kestrune"}, "owner", "src-kestrune"},
        {{"show", "pr"}, {"--name", "a/b"}, "repo_name", "a/b"},
        {{"config"}, {"--token", "t", "--api-type=gitcode"}, "api_type", "gitcode"},
        {{"issue"}, {"-cmd", "get", "-number", "#I7"}, "number", "I7"},
        {{"pull"}, {"--cmd=get", "--number=#12"}, "number", "12"},
        {{"show", "proj"}, {"-s", "pushd"}, "sort", "pushed"},
        {{"show", "proj"}, {"-d", ""}, "direction", ""},
        {{"show", "proj"}, {"--direction=asc"}, "direction", "asc"},
    };
    for (const auto& c : cases) {
        // The first word names the case in a failure, so a row needs at least one word.
        SCOPED_TRACE(c.words.front());
        ArgumentParser parser("vantle");
        // The length of a braced list is fixed in the source, so paths of one and two words need a
        // call each. A third word in a row would be ignored here.
        const CommandTable& table = c.path.size() == 1 ? grammar::command({c.path[0]})
                                                       : grammar::command({c.path[0], c.path[1]});
        for (const OptionSpec& option : table.options) parser.add_argument(option);
        EXPECT_EQ(parser.parse_args(c.words).get(c.field), c.value);
    }
}

TEST(CommandOptions, ManagementOptionsNotGivenAreAbsentAndTheEmptyTextIsGiven) {
    // `-name ""` counts as given and must arrive as an empty text, whereas `org` and `path`, never
    // mentioned, must have no value.
    const auto fork = parse<ForkOptions>({"fork"}, {"-user", "a", "-repo", "b", "-name", "", "-show"});
    EXPECT_EQ(fork.user, "a");
    EXPECT_EQ(fork.repo, "b");
    EXPECT_EQ(fork.name, "");
    EXPECT_FALSE(fork.org.has_value() || fork.path.has_value());
    EXPECT_TRUE(fork.show);

    // A command that needs fewer options leaves the others absent; the parser does not fill in a
    // user or repository.
    const auto issue = parse<IssueOptions>({"issue"}, {"-cmd", "close", "-number", "7", "-title", "t", "-body", "x"});
    EXPECT_EQ(issue.cmd, "close");
    EXPECT_EQ(issue.number, "7");
    EXPECT_EQ(issue.title, "t");
    EXPECT_EQ(issue.body, "x");
    EXPECT_FALSE(issue.user.has_value() || issue.repo.has_value() || issue.show);

    const auto pull = parse<PullOptions>({"pull"}, {"-cmd", "review", "-state", "pass", "-head", "h", "-base", "m",
                                                    "-user", "u", "-repo", "r", "-number", "3"});
    EXPECT_EQ(pull.cmd, "review");
    EXPECT_EQ(pull.state, "pass");
    // The values are different letters, so two options landing in each other's field would change
    // the joined text. Dereferencing relies on all five having been given above.
    EXPECT_EQ(*pull.head + *pull.base + *pull.user + *pull.repo + *pull.number, "hmur3");
    EXPECT_FALSE(pull.title.has_value() || pull.body.has_value() || pull.show);
}

// The positional PATH goes wherever it stands among the options; -f keeps every value in order.
TEST(CommandOptions, ApiGetsItsPathAndEveryField) {
    // The path alone is enough: the method falls back to GET and the list of fields is empty, not
    // absent.
    const auto defaults = parse<ApiOptions>({"api"}, {"user"});
    EXPECT_EQ(defaults.path, "user");
    EXPECT_EQ(defaults.method, "GET");
    EXPECT_TRUE(defaults.fields.empty());
    EXPECT_FALSE(defaults.paginate || defaults.pretty);

    // The path stands between the value of `-X` and the next option, so the parser has to know
    // which options take a value. Without that, `PATCH` could be mistaken for the path.
    const auto given = parse<ApiOptions>(
        {"api"}, {"-f", "a=1", "-X", "PATCH", "repos/a/b", "--field", "b=", "-f", "a=2", "-paginate", "-p"});
    EXPECT_EQ(given.path, "repos/a/b");
    EXPECT_EQ(given.method, "PATCH");
    // A repeated name does not replace the earlier one, and `b=` keeps its empty value. The outer
    // parentheses stop the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(given.fields, (std::vector<std::string>{"a=1", "b=", "a=2"}));
    EXPECT_TRUE(given.paginate && given.pretty);
}

}  // namespace
