// The program frame end to end: start-up, help, version, rejected command lines, `vantle config`.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "e2e_cases.h"
#include "sandbox.h"
#include "text/base64.h"

using e2e::kToken;
using e2e::replace_all;
using e2e::stored_in_file;

namespace {

// First line of the main help and also the start of each error reported by the main level. It ends
// in a line feed, so further text is joined straight to it. A new subcommand must be added here,
// in main_help() and in the "choose from" texts of the cases.
const std::string kMainUsage = "usage: vantle [-h] [-v] {config,show,fork,issue,pull,status,api} ...\n";

// One run of the program in a sandbox of its own, with everything it must print and return.
struct SpineCase {
    const char* name;
    // Runs before the program does and prepares the profiles, the user configuration or the stored
    // token.
    std::function<void(Sandbox&)> setup;
    std::vector<std::string> args;
    // In the tables below, 2 goes with a command line the parser rejects, and 1 with a line that
    // parses but cannot be carried out, or with a start-up failure.
    int status;
    std::string out;  // "*" checks nothing; "{prefix}" stands for the install prefix
    // Compared in full in each case: "*" has no special meaning here. Both "{prefix}" and "{home}"
    // are filled in, as they are in `out`.
    std::string err;
};

// Expected on standard output both when help is asked for, with status 0, and when the command
// line names no complete command, with status 1 and the reason on standard error.
std::string main_help() {
    return kMainUsage +
           "\nvantle is used to help developers seamlessly leverage the Kestrune community infrastructure\n\n"
           "options:\n"
           "  -h, --help            show this help message and exit\n"
           "  -v, --version         show version\n\n"
           "subcommands:\n"
           "  {config,show,fork,issue,pull,status,api}\n"
           "    config              store the access token\n"
           "    show                show repos info\n"
           "    fork                fork repos\n"
           "    issue               manage issues\n"
           "    pull                manage pull requests\n"
           "    status              show the service, the token's source and whether it works\n"
           "    api                 send one request to any endpoint of the service's API\n";
}

// The same text is expected for `show -h`, `help show` and `show help`, so the three ways to ask
// cannot drift apart.
const std::string kShowHelp =
    "usage: vantle show [-h] {proj,issue,pr,repo} ...\n\noptions:\n"
    "  -h, --help            show this help message and exit\n\n"
    "show:\n  show repos info\n\n  {proj,issue,pr,repo}\n"
    "    proj                show project\n    issue               show issues\n"
    "    pr                  show pull request\n    repo                show repos\n";

// Help texts begin after 24 characters. `-token TOKEN` leaves room for that, but `-storage
// {keyring,file}` takes 23 characters behind two blanks, so its help moves to the next line. An
// option whose name or choices grow may need the same move.
const std::string kConfigHelp =
    "usage: vantle config [-h] [-token TOKEN] [-api-type {gitee,gitcode}] [-storage {keyring,file}]\n\noptions:\n"
    "  -h, --help            show this help message and exit\n"
    "  -token TOKEN          access token; without it, -api-type switches to the type's stored token\n"
    "  -api-type {gitee,gitcode}\n                        api type; default: the stored one, else gitee\n"
    "  -storage {keyring,file}\n"
    "                        where the token goes; default: the keyring when one answers, else the file\n";

// Leaves the sandbox as its constructor made it. The cases show what that means: no token is
// stored, and -v answers 9.9.9-test from the gitcode profile.
void no_setup(Sandbox&) {}

// Gives the gitee profile a version other than the 9.9.9-test of the gitcode one, so that the
// output of -v tells which of the two profiles the program chose.
void gitee_profile_version(Sandbox& box) {
    auto profile = Sandbox::default_profile("http://127.0.0.1:9");
    profile["version"] = "7.7.7-gitee";
    box.write_profile("gitee-conf.yaml", profile);
}

// Makes a setup step that writes the default profile with one entry missing. With `sub` empty the
// whole top-level key goes; otherwise only the entry inside it: ("requests", "timeout") keeps the
// requests block and drops its timeout, while ("requests") drops the block.
std::function<void(Sandbox&)> without(const std::string& file, const std::string& key, const std::string& sub = "") {
    // Captures by value, because the step runs later, in run_cases, when the strings bound to the
    // reference parameters may be gone.
    return [=](Sandbox& box) {
        auto profile = Sandbox::default_profile("http://127.0.0.1:9");
        if (sub.empty()) profile.erase(key);
        else profile[key].erase(sub);
        box.write_profile(file, profile);
    };
}

// Runs the cases one after the other, each in a new Sandbox, so no token or profile reaches the
// next case and their order does not matter. The checks are EXPECT, not ASSERT: a failing case is
// reported by name and the rest still run.
void run_cases(const std::vector<SpineCase>& cases) {
    for (const auto& c : cases) {
        Sandbox box;
        // Must come before box.run, since the program reads its profile and user configuration at
        // start-up.
        c.setup(box);
        const RunResult result = box.run(c.args);
        // The sandbox's folders are known only once it exists, so the tables hold placeholders and
        // the real paths are put into the expected text here. The program's output itself is
        // compared unchanged.
        auto placed = [&](const std::string& text) {
            return replace_all(replace_all(text, "{prefix}", box.prefix().string()), "{home}", box.home().string());
        };
        // Adds the error text to the message, as a wrong status alone seldom tells what stopped
        // the program.
        EXPECT_EQ(result.status, c.status) << c.name << "\nstderr: " << result.err;
        // "*" leaves standard output unchecked, as in the case of a management command without
        // -cmd, where only the status and the error text count.
        if (c.out != "*") {
            EXPECT_EQ(result.out, placed(c.out)) << c.name;
        }
        EXPECT_EQ(result.err, placed(c.err)) << c.name;
    }
}

// Three outcomes are kept apart. Help or version asked for: status 0 and nothing on standard
// error. No complete command: status 1 with the main help, even after `show`. A rejected line:
// status 2, with the usage and one reason on standard error.
TEST(Spine, HelpVersionAndRejectedCommandLines) {
    // A suggestion appears only when a known word is near: 'isue' brings 'issue' and 'shwo' brings
    // 'show', but 'list' and 'github' bring none. The usage shown belongs to the level that
    // reports: a bad choice for -state comes under `show issue`, while the surplus word of `show
    // repo extra` comes under the main usage. The type is matched exactly, so a stored "Gitee"
    // selects gitcode. The byte 0xff never occurs in UTF-8, which makes "tok\xff" a value to
    // reject.
    run_cases({
        {"no words", no_setup, {}, 1, main_help(), "Abnormal exit, error: Parameter parsing error\n"},
        {"show without a listing word", no_setup, {"show"}, 1, main_help(),
         "Abnormal exit, error: Parameter parsing error\n"},
        {"main help", no_setup, {"-h"}, 0, main_help(), ""},
        {"show help", no_setup, {"show", "-h"}, 0, kShowHelp, ""},
        {"the help word: the main help", no_setup, {"help"}, 0, main_help(), ""},
        {"the help word and a subcommand", no_setup, {"help", "show"}, 0, kShowHelp, ""},
        {"the help word and a command", no_setup, {"help", "config"}, 0, kConfigHelp, ""},
        {"the help word of a level", no_setup, {"show", "help"}, 0, kShowHelp, ""},
        {"the help word and a slip", no_setup, {"help", "show", "isue"}, 2, "",
         "usage: vantle show [-h] {proj,issue,pr,repo} ...\nvantle show: error: argument {proj,issue,pr,repo}: invalid "
         "choice: 'isue' (choose from 'proj', 'issue', 'pr', 'repo'); did you mean 'issue'?\n"},
        {"the help word past a command", no_setup, {"help", "config", "x"}, 2, "",
         "usage: vantle config [-h] [-token TOKEN] [-api-type {gitee,gitcode}] [-storage {keyring,file}]\n"
         "vantle config: error: unrecognized arguments: x\n"},
        {"a subcommand slip: the nearest named", no_setup, {"shwo", "repo"}, 2, "",
         kMainUsage + "vantle: error: argument {config,show,fork,issue,pull,status,api}: invalid choice: 'shwo' "
                      "(choose from 'config', 'show', 'fork', 'issue', 'pull', 'status', 'api'); did you mean 'show'?\n"},
        {"an option slip: the nearest named", no_setup, {"show", "repo", "-ownr", "x"}, 2, "",
         kMainUsage + "vantle: error: unrecognized arguments: -ownr x; did you mean -owner?\n"},
        {"version of the default profile", no_setup, {"-v"}, 0, "9.9.9-test\n", ""},
        {"version wins over later words", no_setup, {"-v", "config"}, 0, "9.9.9-test\n", ""},
        {"version of the gitee profile",
         [](Sandbox& box) { gitee_profile_version(box); box.set_token(kToken, "gitee"); }, {"--version"}, 0,
         "7.7.7-gitee\n", ""},
        {"api type differing in case selects gitcode",
         [](Sandbox& box) { gitee_profile_version(box); box.set_token(kToken, "Gitee"); }, {"-v"}, 0,
         "9.9.9-test\n", ""},
        {"-v is no option of config", no_setup, {"config", "-token", kToken, "-v"}, 2, "",
         kMainUsage + "vantle: error: unrecognized arguments: -v\n"},
        {"config help without the required token", no_setup, {"config", "-h"}, 0, kConfigHelp, ""},
        {"config with neither a token nor a type", no_setup, {"config"}, 1, "",
         "Abnormal exit, error: config needs -token to store a token, or -api-type to switch to a stored one\n"},
        {"unknown subcommand", no_setup, {"list"}, 2, "",
         kMainUsage + "vantle: error: argument {config,show,fork,issue,pull,status,api}: invalid choice: 'list' (choose from "
                      "'config', 'show', 'fork', 'issue', 'pull', 'status', 'api')\n"},
        {"bad api type", no_setup, {"config", "-token", "x", "-api-type", "github"}, 2, "",
         "usage: vantle config [-h] [-token TOKEN] [-api-type {gitee,gitcode}] [-storage {keyring,file}]\n"
         "vantle config: error: argument -api-type: invalid choice: 'github' (choose from 'gitee', 'gitcode')\n"},
        {"option without its value", no_setup, {"config", "-token"}, 2, "",
         "usage: vantle config [-h] [-token TOKEN] [-api-type {gitee,gitcode}] [-storage {keyring,file}]\n"
         "vantle config: error: argument -token: expected one argument\n"},
        {"listing option outside its choices", no_setup, {"show", "issue", "-state", "done"}, 2, "",
         "usage: vantle show issue [-h] [-kestrune] [-filter {all,assigned,created}] [-p] [-j] [-s {created,updated}] "
         "[-d {desc,asc}] [-c COLUMNS] [-state {all,open,closed,progressing,rejected}] [-limit LIMIT]\n"
         "vantle show issue: error: argument -state: invalid choice: 'done' (choose from 'all', 'open', 'closed', "
         "'progressing', 'rejected')\n"},
        {"option value that is not UTF-8", no_setup, {"config", "-token", "tok\xff"}, 2, "",
         "usage: vantle config [-h] [-token TOKEN] [-api-type {gitee,gitcode}] [-storage {keyring,file}]\n"
         "vantle config: error: argument -token: the value is not UTF-8 text\n"},
        {"surplus word reported by the main level", no_setup, {"show", "repo", "extra"}, 2, "",
         kMainUsage + "vantle: error: unrecognized arguments: extra\n"},
        {"management command without -cmd", no_setup, {"pull", "-user", "a"}, 2, "*",
         "usage: vantle pull [-h] -cmd {create,update,close,open,review,test,merge,get,comment,diff,checkout,view} [-user USER] "
         "[-repo REPO] [-title TITLE] [-head HEAD] [-base BASE] [-number NUMBER] [-body BODY] [-state STATE] "
         "[-branch BRANCH] [-name-only] [-show] [-j] [-web]\n"
         "vantle pull: error: the following arguments are required: -cmd\n"},
    });
}

// Each level's help holds its options in their order, with their choices and help texts.
TEST(Spine, EveryCommandHasItsHelp) {
    // The texts are compared whole, so an added or reworded option must be changed in two places
    // of its case: the usage line, which is never wrapped, and the list of options. The usage has
    // only the short spelling, the list both. Required options stand without brackets, as -user
    // and -repo of fork do. PATH comes last in the usage but first in the list. No case stores a
    // token, so help must work without one.
    run_cases({
        {"api help: the positional PATH first", no_setup, {"api", "-h"}, 0,
         "usage: vantle api [-h] [-X {GET,POST,PATCH,PUT,DELETE}] [-f KEY=VALUE] [-paginate] [-p] PATH\n"
         "\n"
         "positional arguments:\n"
         "  PATH                  the endpoint below the API's address, with an optional query\n"
         "\n"
         "options:\n"
         "  -h, --help            show this help message and exit\n"
         "  -X {GET,POST,PATCH,PUT,DELETE}, --method {GET,POST,PATCH,PUT,DELETE}\n"
         "                        the request's method\n"
         "  -f KEY=VALUE, --field KEY=VALUE\n"
         "                        a field: a text of the JSON body of a write, a query parameter of a GET; repeatable\n"
         "  -paginate             GET every page and print one JSON list\n"
         "  -p, --pretty          print indented JSON\n",
         ""},
        {"show proj help", no_setup, {"show", "proj", "-h"}, 0,
         "usage: vantle show proj [-h] [-create] [-p] [-j] [-s {full_name,created,updated,pushed}] [-d {desc,asc}] [-c COLUMNS] [-limit LIMIT]\n"
         "\n"
         "options:\n"
         "  -h, --help            show this help message and exit\n"
         "  -create               only show my create project\n"
         "  -p, --pretty          show in pretty format\n"
         "  -j, --json            show in json format\n"
         "  -s {full_name,created,updated,pushed}, --sort {full_name,created,updated,pushed}\n"
         "                        sort rules\n"
         "  -d {desc,asc}, --direction {desc,asc}\n"
         "                        sort rules\n"
         "  -c COLUMNS, --columns COLUMNS\n"
         "                        only show specific columns\n"
         "  -limit LIMIT          show at most LIMIT items\n",
         ""},
        {"show issue help", no_setup, {"show", "issue", "-h"}, 0,
         "usage: vantle show issue [-h] [-kestrune] [-filter {all,assigned,created}] [-p] [-j] [-s {created,updated}] [-d {desc,asc}] [-c COLUMNS] [-state {all,open,closed,progressing,rejected}] [-limit LIMIT]\n"
         "\n"
         "options:\n"
         "  -h, --help            show this help message and exit\n"
         "  -kestrune             only show issues in Kestrune enterprise\n"
         "  -filter {all,assigned,created}\n"
         "                        filter issues: all, assigned or created\n"
         "  -p, --pretty          show in pretty format\n"
         "  -j, --json            show in json format\n"
         "  -s {created,updated}, --sort {created,updated}\n"
         "                        sort rules\n"
         "  -d {desc,asc}, --direction {desc,asc}\n"
         "                        sort rules\n"
         "  -c COLUMNS, --columns COLUMNS\n"
         "                        only show specific columns\n"
         "  -state {all,open,closed,progressing,rejected}\n"
         "                        issue state\n"
         "  -limit LIMIT          show at most LIMIT items\n",
         ""},
        {"show pr help", no_setup, {"show", "pr", "-h"}, 0,
         "usage: vantle show pr [-h] [-kestrune] [-name REPO_NAME] [-category {all,author,assignee,tester}] [-state {all,open,closed,merged}] [-p] [-j] [-c COLUMNS] [-limit LIMIT]\n"
         "\n"
         "options:\n"
         "  -h, --help            show this help message and exit\n"
         "  -kestrune             only show pr in Kestrune enterprise\n"
         "  -name REPO_NAME       repository, as owner/name\n"
         "  -category {all,author,assignee,tester}\n"
         "                        PR owner category\n"
         "  -state {all,open,closed,merged}\n"
         "                        PR state\n"
         "  -p, --pretty          show in pretty format\n"
         "  -j, --json            show in json format\n"
         "  -c COLUMNS, --columns COLUMNS\n"
         "                        only show specific columns\n"
         "  -limit LIMIT          show at most LIMIT items\n",
         ""},
        {"show repo help", no_setup, {"show", "repo", "-h"}, 0,
         "usage: vantle show repo [-h] [-owner {kestrune,src-kestrune}] [-p] [-j] [-c COLUMNS] [-limit LIMIT]\n"
         "\n"
         "options:\n"
         "  -h, --help            show this help message and exit\n"
         "  -owner {kestrune,src-kestrune}\n"
         "                        repo owner\n"
         "  -p, --pretty          show in pretty format\n"
         "  -j, --json            show in json format\n"
         "  -c COLUMNS, --columns COLUMNS\n"
         "                        only show specific columns\n"
         "  -limit LIMIT          show at most LIMIT items\n",
         ""},
        {"fork help", no_setup, {"fork", "-h"}, 0,
         "usage: vantle fork [-h] -user USER -repo REPO [-org ORG] [-name NAME] [-path PATH] [-show]\n"
         "\n"
         "options:\n"
         "  -h, --help            show this help message and exit\n"
         "  -user USER            source repo user name\n"
         "  -repo REPO            source repo name\n"
         "  -org ORG              organization path\n"
         "  -name NAME            repo name after fork\n"
         "  -path PATH            repo path after fork\n"
         "  -show                 show request results\n",
         ""},
        {"issue help", no_setup, {"issue", "-h"}, 0,
         "usage: vantle issue [-h] -cmd {create,update,close,open,get,comment,view} [-user USER] [-repo REPO] [-title TITLE] [-number NUMBER] [-body BODY] [-show] [-j] [-web]\n"
         "\n"
         "options:\n"
         "  -h, --help            show this help message and exit\n"
         "  -cmd {create,update,close,open,get,comment,view}\n"
         "                        issue command: create needs -user and -title; update, close and open need -user "
         "and -number; get and view need -user, -repo and -number; comment needs -user, -repo and -number\n"
         "  -user USER            source repo user name\n"
         "  -repo REPO            source repo name\n"
         "  -title TITLE          issue title\n"
         "  -number NUMBER        issue number, no need to add #, or the issue's web address\n"
         "  -body BODY            issue body; of a comment: its text, - to read it from standard input\n"
         "  -show                 show request results\n"
         "  -j, --json            view: the item and its comments as one JSON object\n"
         "  -web                  view: open the item in the browser\n",
         ""},
        {"pull help", no_setup, {"pull", "-h"}, 0,
         "usage: vantle pull [-h] -cmd {create,update,close,open,review,test,merge,get,comment,diff,checkout,view} [-user USER] [-repo REPO] [-title TITLE] [-head HEAD] [-base BASE] [-number NUMBER] [-body BODY] [-state STATE] [-branch BRANCH] [-name-only] [-show] [-j] [-web]\n"
         "\n"
         "options:\n"
         "  -h, --help            show this help message and exit\n"
         "  -cmd {create,update,close,open,review,test,merge,get,comment,diff,checkout,view}\n"
         "                        PR command: create needs -user, -repo, -title, -head and -base; update, close, "
         "open, merge, get and view need -user, -repo and -number; review and test need -user, -repo, -number and -state; "
         "comment, diff and checkout need -user, -repo and -number\n"
         "  -user USER            source repo user name\n"
         "  -repo REPO            source repo name\n"
         "  -title TITLE          pull request title\n"
         "  -head HEAD            PR source branch, format: branch (master) or path_with_namespace:branch (oschina/gitee:master)\n"
         "  -base BASE            PR target branch name\n"
         "  -number NUMBER        PR number, digits, or the pull request's web address\n"
         "  -body BODY            PR body; of a comment: its text, - to read it from standard input\n"
         "  -state STATE          state, reset or pass\n"
         "  -branch BRANCH        checkout: the local branch; default: pr-NUMBER\n"
         "  -name-only            diff: list the changed paths only\n"
         "  -show                 show request results\n"
         "  -j, --json            view: the item and its comments as one JSON object\n"
         "  -web                  view: open the item in the browser\n",
         ""},
    });
}

// Start-up with a user configuration that is odd or unusable: some content is tolerated and falls
// back to gitcode, the rest ends the program with status 1 and one line that names the trouble.
TEST(Spine, BadUserConfigurationsAndTokens) {
    // `true` is a YAML boolean, not a text, so gitcode is chosen although a gitee profile is
    // present. The quotes around the bad token matter: unquoted, the leading # would begin a YAML
    // comment and leave the token empty. create_directories makes conf.yaml itself a folder.
    // Behind `--` no words follow, so the outcome equals that of an empty command line.
    run_cases({
        {"api type that is not text selects gitcode",
         [](Sandbox& box) { gitee_profile_version(box); box.write_user_conf("api_type: true\n"); }, {"-v"}, 0,
         "9.9.9-test\n", ""},
        {"stored token that is not base64: nothing is sent",
         [](Sandbox& box) { box.write_user_conf("token: '#not base64#='\napi_type: gitcode\n"); },
         {"fork", "-user", "a", "-repo", "b"}, 1, "", "vantle: error: the stored token is not valid base64\n"},
        {"a folder in place of the user configuration",
         [](Sandbox& box) { std::filesystem::create_directories(box.home() / ".vantle" / "conf.yaml"); }, {"-v"}, 1,
         "", "vantle: error: cannot load {home}/.vantle/conf.yaml: it is a directory, not a file\n"},
        {"a double dash ends the options: no subcommand", no_setup, {"--"}, 1, main_help(),
         "Abnormal exit, error: Parameter parsing error\n"},
    });
}

// The profile is loaded before the command line is acted on, so even -h and -v fail when it is
// missing or lacks a key needed at start-up. A key that only some commands need must not stop the
// others: without html_url, -v still answers and only the listing fails.
TEST(Spine, StartUpFailuresStopEveryCommand) {
    // Shared by the first two cases; run_cases fills in {prefix}. The path names the gitcode
    // profile because no api type is stored.
    const std::string missing = "Abnormal exit, error: read config failed, config file "
                                "{prefix}/share/vantle/gitcode-conf.yaml not exists\n";
    // A stored type of gitee makes the gitee profile the needed one, so its absence stops even
    // `config` with a new token. The cases without html_url and per_page store no token either,
    // yet expect the missing key to be named: the profile's keys are checked before the token. The
    // last two cases have a complete profile and so get as far as the missing token.
    run_cases({
        {"missing profile stops help", [](Sandbox& box) { box.remove_profile("gitcode-conf.yaml"); }, {"-h"}, 1, "",
         missing},
        {"missing profile stops version", [](Sandbox& box) { box.remove_profile("gitcode-conf.yaml"); }, {"-v"}, 1,
         "", missing},
        {"missing gitee profile stops config",
         [](Sandbox& box) { box.set_token(kToken, "gitee"); box.remove_profile("gitee-conf.yaml"); },
         {"config", "-token", kToken}, 1, "",
         "Abnormal exit, error: read config failed, config file {prefix}/share/vantle/gitee-conf.yaml not exists\n"},
        {"profile without version", without("gitcode-conf.yaml", "version"), {"-h"}, 1, "",
         "Abnormal exit, error: read config failed: 'version'\n"},
        {"profile without timeout", without("gitcode-conf.yaml", "requests", "timeout"), {"config", "-h"}, 1, "",
         "Abnormal exit, error: read config failed: 'timeout'\n"},
        {"profile without requests", without("gitcode-conf.yaml", "requests"), {"-v"}, 1, "",
         "Abnormal exit, error: read config failed: 'requests'\n"},
        {"profile without headers", without("gitcode-conf.yaml", "headers"), {"-v"}, 1, "",
         "Abnormal exit, error: read config failed: 'headers'\n"},
        {"profile without html_url still starts", without("gitcode-conf.yaml", "html_url"), {"-v"}, 0,
         "9.9.9-test\n", ""},
        {"listing without html_url", without("gitcode-conf.yaml", "html_url"), {"show", "repo"}, 1, "",
         "Abnormal exit, error: read config failed: 'html_url'\n"},
        {"management without per_page", without("gitcode-conf.yaml", "requests", "per_page"),
         {"fork", "-user", "a", "-repo", "b"}, 1, "", "Abnormal exit, error: read config failed: 'per_page'\n"},
        {"listing without a stored token", no_setup, {"show", "repo"}, 1, "",
         e2e::kNoToken},
        {"fork without a stored token", no_setup, {"fork", "-user", "a", "-repo", "b"}, 1, "",
         e2e::kNoToken},
    });
}

// One run of `config` and the user configuration before and after it. Standard output has no
// field, since it must be empty in each case.
struct ConfigCase {
    const char* name;
    // nullptr and "" differ: the first writes no file, the second an empty one, and both must end
    // in the same new content.
    const char* before;  // nullptr: no file
    std::vector<std::string> args;
    int status;
    std::string after;   // "" with status != 0: must equal `before`
    // Only "{home}" is filled in here, not "{prefix}". A success has a text too: the note on where
    // the token was stored goes to standard error.
    std::string err;
};

// The type comes from -api-type, else from the stored api_type if that is a text, else it is
// gitee. It decides whether the token's form is checked: gitee wants 32 characters without
// upper-case letters, while gitcode, or a stored type of no service such as "Gitee", takes
// anything.
TEST(Spine, ConfigStoresTheToken) {
    // The file holds the token in base64, so the expected contents are built from the encoded
    // form.
    const std::string b64 = base64_encode(kToken);
    // One message for each refusal of a token's form. The command line itself was valid, so the
    // status is 1 and no usage is printed.
    const std::string bad = "Abnormal exit, error: bad token format\n";
    // In the case with existing keys the type goes from gitcode to gitee: api_type and token
    // change in their own lines, name keeps its place and its non-ASCII bytes, and the former
    // token moves to gitcode_token at the end. When the type stays the same, `old` is simply
    // replaced. Missing keys are appended, token before api_type. An empty token is written as ''
    // because a bare `token:` would read as null. The list [gitcode] is no text, so gitee applies
    // and refuses "x".
    const std::vector<ConfigCase> cases = {
        {"new file, default api type", nullptr, {"config", "-token", kToken}, 0,
         "token: " + b64 + "\napi_type: gitee\n", stored_in_file("gitee")},
        {"empty file", "", {"config", "-token", kToken}, 0, "token: " + b64 + "\napi_type: gitee\n",
         stored_in_file("gitee")},
        {"existing keys keep their places, the other type's token kept under its own key",
         "api_type: gitcode\nname: \xe5\xbc\xa0\ntoken: old\n", {"config", "-token", kToken, "-api-type", "gitee"}, 0,
         "api_type: gitee\nname: \xe5\xbc\xa0\ntoken: " + b64 + "\ngitcode_token: old\n", stored_in_file("gitee")},
        {"without -api-type the stored gitcode stays, a gitee-like token too", "api_type: gitcode\ntoken: old\n",
         {"config", "-token", kToken}, 0, "api_type: gitcode\ntoken: " + b64 + "\n", stored_in_file("gitcode")},
        {"without -api-type a stored type of no service stays", "api_type: Gitee\n",
         {"config", "-token", "Any thing!"}, 0, "api_type: Gitee\ntoken: " + base64_encode("Any thing!") + "\n",
         stored_in_file("Gitee")},
        {"a stored type that is not text: the default", "api_type: [gitcode]\n", {"config", "-token", "x"}, 1, "",
         bad},
        {"gitcode takes any token", "other: 1\n", {"config", "-token", "Any thing!", "-api-type", "gitcode"}, 0,
         "other: 1\ntoken: " + base64_encode("Any thing!") + "\napi_type: gitcode\n", stored_in_file("gitcode")},
        {"gitcode takes the empty token", nullptr, {"config", "-token", "", "-api-type", "gitcode"}, 0,
         "token: ''\napi_type: gitcode\n", stored_in_file("gitcode")},
        {"upper-case letter", "token: keep\n", {"config", "-token", "0123456789ABCDEF0123456789abcdef"}, 1, "", bad},
        {"31 characters", "token: keep\n", {"config", "-token", kToken.substr(1)}, 1, "", bad},
        {"33 characters", "token: keep\n", {"config", "-token", kToken + "0"}, 1, "", bad},
        {"trailing line feed", "token: keep\n", {"config", "-token", kToken + "\n"}, 1, "", bad},
        {"default gitee rejects a gitcode token", "other: 1\n", {"config", "-token", "Any thing!"}, 1, "", bad},
        {"the stored gitee checks the form", "api_type: gitee\n", {"config", "-token", "Any thing!"}, 1, "", bad},
        {"gitee named switches a stored gitcode", "api_type: gitcode\n",
         {"config", "-token", "Any thing!", "-api-type", "gitee"}, 1, "", bad},
    };
    for (const auto& c : cases) {
        Sandbox box;
        // Tests the pointer, not the text, so the empty file of the "" case is really written.
        if (c.before) box.write_user_conf(c.before);
        const RunResult result = box.run(c.args);
        EXPECT_EQ(result.status, c.status) << c.name << "\nstderr: " << result.err;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_EQ(result.err, replace_all(c.err, "{home}", box.home().string())) << c.name;
        // After a refusal the file must be what it was, byte for byte, and `after` is not looked
        // at: "token: keep" has to survive a token of 31 characters.
        const std::string expected = c.status == 0 ? c.after : (c.before ? c.before : "");
        EXPECT_EQ(box.read_user_conf(), expected) << c.name;
        if (c.status == 0) {
            // Base64 can be read back by anyone, so only the owner may read or write the file. The
            // comparison is exact, so one extra permission bit fails it, and it covers files that
            // existed before the run as well as new ones.
            EXPECT_EQ(std::filesystem::status(box.home() / ".vantle" / "conf.yaml").permissions(),
                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
                << c.name;
        }
    }
}

// Both runs work on one sandbox, the second on the file the first has written. The type is gitcode
// each time, so no earlier token may be kept under a key of its own.
TEST(Spine, ConfigTwiceKeepsOnlyTheSecondTokenInPlace) {
    Sandbox box;
    box.write_user_conf("a: 1\ntoken: first\nz: 2\n");
    // ASSERT rather than EXPECT: the content checked at the end means something only if both runs
    // have succeeded.
    ASSERT_EQ(box.run({"config", "-token", "second", "-api-type", "gitcode"}).status, 0);
    ASSERT_EQ(box.run({"config", "-token", "third", "-api-type", "gitcode"}).status, 0);
    // The token stays between a and z, where it stood at first. The file had no api_type, so the
    // first run appends it and the second must find it there instead of adding another.
    EXPECT_EQ(box.read_user_conf(), "a: 1\ntoken: " + base64_encode("third") + "\nz: 2\napi_type: gitcode\n");
}

// Content that cannot be taken as a set of keys must end the command before anything is written,
// so that a slip in a hand-edited file does not cost the user the rest of it.
TEST(Spine, ConfigNeverDamagesAFileItCannotUse) {
    struct Bad {
        const char* name;
        const char* content;
    };
    // The first two are valid YAML but hold no keys to put a token under. The third breaks off
    // inside a list, and the fourth carries a tag that asks for a Python object.
    for (const Bad& c : {Bad{"a list", "- a\n- b\n"}, Bad{"a single value", "just text\n"},
                         Bad{"invalid YAML", "token: [\n"}, Bad{"a Python tag", "t: !!python/object:x {}\n"}}) {
        Sandbox box;
        box.write_user_conf(c.content);
        // Gitcode takes any token, so "x" is no ground for refusal and the failure can come only
        // from the file.
        const RunResult result = box.run({"config", "-token", "x", "-api-type", "gitcode"});
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_FALSE(result.err.empty()) << c.name;
        // The wording is left open, since it differs with the kind of content, but it must be
        // exactly one line: one line feed, with no trace or second message behind it.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.name << ": " << result.err;
        // Compares the whole text, so rewriting the file in another layout would fail as well.
        EXPECT_EQ(box.read_user_conf(), c.content) << c.name;
    }
}

// Covers the failure to write, as opposed to content that cannot be read: the configuration's
// folder cannot be made.
TEST(Spine, ConfigReportsAnUnwritableHome) {
    Sandbox box;
    // A plain file named .vantle stands where the folder should be, which stops the program even
    // when the tests run as root, whom permission bits would not hold back. The unnamed stream is
    // destroyed at the end of the statement, so the file is written and closed before the run.
    std::ofstream(box.home() / ".vantle") << "a file in the way\n";
    const RunResult result = box.run({"config", "-token", "x", "-api-type", "gitcode"});
    EXPECT_EQ(result.status, 1);
    // The message must name the path in the way; the rest of its wording is left open, apart from
    // being a single line.
    EXPECT_NE(result.err.find(".vantle"), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

}  // namespace
