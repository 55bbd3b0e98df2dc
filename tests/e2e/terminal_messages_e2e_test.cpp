// What a person at a terminal is told and what scripts read: `config -token -` asks for the token
// without showing it and restores the terminal however it ends; `config` and each write say on a
// terminal's standard error what they did; without a terminal both streams stay as they were.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"
#include "terminal.h"

using namespace e2e;

namespace {

// The exact prompt for one API type. The terminal test compares the whole screen with it, so a
// change of wording in the program has to be made here too.
std::string prompt(const std::string& api_type) {
    return "vantle: access token for " + api_type + " (typing is not shown): ";
}

// Where the token went: the sandbox's runs have no session bus, so no keyring answers.
std::string stored(const Sandbox& sandbox, const std::string& api_type) {
    return replace_all(e2e::stored_in_file(api_type), "{home}", sandbox.home().string());
}

// Makes an action that types `keys` once the prompt is there. The text is captured by value since
// the action runs after the argument is gone. Bytes written to the master side reach the program
// as typed input, and the assertion makes sure that they were all taken in one write.
std::function<void(int, int)> type(const std::string& keys) {
    return [keys](int master, int) { ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); };
}

// The same kind of action, but it leaves the terminal alone and signals the process directly, as a
// `kill` from elsewhere would.
std::function<void(int, int)> send(int signal_number) {
    return [signal_number](int, int pid) { kill(pid, signal_number); };
}

TEST(TerminalMessagesE2E, ConfigAsksForTheTokenWithoutShowingItAndRestoresTheTerminal) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        bool prompted;                  // the terminal shows the prompt before anything is typed
        std::function<void(int, int)> then;
        std::string typed;              // never on the screen
        // The sign selects the check at the end: 0 or more is compared with the exit code, and -1
        // means that the process must have died of the signal.
        int exit_status;                // -1: ended by `signal_number`
        int signal_number;
        std::string api_type;           // stored afterwards; "" = nothing stored
        std::string after_prompt;       // the screen after the prompt; "{stored}" for the stored line
    };
    const std::string bad = "not-a-gitee-token";
    // Ctrl-C is typed as the byte 3, which the terminal turns into SIGINT, so this row also needs
    // signal keys to work while the echo is off. Both signal rows still expect a line feed after
    // the prompt, and the process must end by the signal itself and not by an ordinary exit code.
    const std::vector<Case> cases = {
        {"typed token: not shown, then where it went", {"config", "-token", "-"}, true, type(kToken + "\n"), kToken,
         0, 0, "gitee", "\n{stored}"},
        {"gitcode takes any token", {"config", "-token", "-", "-api-type", "gitcode"}, true, type("any token\n"),
         "any token", 0, 0, "gitcode", "\n{stored}"},
        {"refused token: the failure on a line of its own", {"config", "-token", "-"}, true, type(bad + "\n"), bad, 1, 0,
         "", "\nAbnormal exit, error: bad token format\n"},
        {"Ctrl-C at the prompt", {"config", "-token", "-"}, true, type(kToken.substr(0, 5) + "\x03"), kToken.substr(0, 5),
         -1, SIGINT, "", "\n"},
        {"SIGTERM at the prompt", {"config", "-token", "-"}, true, send(SIGTERM), "", -1, SIGTERM, "", "\n"},
        {"token on the command line: no prompt", {"config", "-token", kToken}, false, [](int, int) {}, "", 0, 0,
         "gitee", "{stored}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox sandbox;
        // The first 20 characters are "vantle: access token", which come before the API type, so
        // the same text is awaited in the gitee and gitcode rows. The row without a prompt awaits
        // nothing.
        const TerminalRun run = run_on_own_terminal(sandbox, c.args, c.prompted ? prompt("gitee").substr(0, 20) : "", c.then);
        // Only the row with -api-type has five arguments, and its value is the fifth. The others
        // rely on gitee being the default.
        const std::string api_type = c.args.size() > 4 ? c.args[4] : "gitee";
        const std::string screen =
            (c.prompted ? prompt(api_type) : "") + replace_all(c.after_prompt, "{stored}", stored(sandbox, api_type));
        EXPECT_EQ(run.shown, screen);
        // An empty text is found in any string, so rows that type nothing have to be let through
        // first.
        EXPECT_TRUE(c.typed.empty() || run.shown.find(c.typed) == std::string::npos) << "the token is never shown";
        EXPECT_TRUE(run.echo_on_after) << "the terminal shows typing again";
        // The macros go in pairs: an exit code can be read only after WIFEXITED, and a signal
        // number only after WIFSIGNALED.
        const bool ended_as_expected = c.exit_status >= 0
                                           ? WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == c.exit_status
                                           : WIFSIGNALED(run.wait_status) && WTERMSIG(run.wait_status) == c.signal_number;
        EXPECT_TRUE(ended_as_expected) << run.wait_status;
        const std::string conf = sandbox.read_user_conf();
        const std::string wanted = c.api_type.empty() ? "" : "api_type: " + c.api_type;
        // One comparison for both outcomes. If nothing is to be stored, "token" must not occur in
        // the file; otherwise a line such as "api_type: gitee" must. The stored token itself is
        // not compared here.
        EXPECT_EQ(conf.find(c.api_type.empty() ? "token" : wanted) != std::string::npos, !c.api_type.empty()) << conf;
    }
}

// Without a terminal, config says only what a script must know: that the token went to the file
// for want of a keyring (the sandbox's runs have no session bus).
TEST(TerminalMessagesE2E, ConfigWithoutATerminalSaysOnlyWhereAFallBackWent) {
    struct Case {
        std::vector<std::string> args;
        std::string stdin_text;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"config", "-token", "-"}, kToken + "\n", 0, e2e::stored_in_file("gitee")},
        {{"config", "-token", "-", "-api-type", "gitcode"}, "any token\n", 0, e2e::stored_in_file("gitcode")},
        {{"config", "-token", kToken}, "", 0, e2e::stored_in_file("gitee")},
        {{"config", "-token", "-"}, "bad\n", 1, "Abnormal exit, error: bad token format\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stdin_text);
        Sandbox sandbox;
        const RunResult result = sandbox.run(c.args, {c.stdin_text, {}});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, replace_all(c.err, "{home}", sandbox.home().string()));
    }
}

// One write and what it leaves: `out` on standard output in every case, and on a terminal the
// line `told` on standard error after it.
struct WriteCase {
    std::string name;
    std::string api_type;
    // What the fake service answers, and to which method and path. A run that sent anything else
    // would not get this answer, so the row also checks the request.
    Answer answer;
    std::vector<std::string> args;
    std::string out;
    std::string told;
};

// The number is a string here and an integer in kPull; the line on the terminal has to cope with
// both. These constants stay above kWrites, because objects in one source file are initialised in
// the order they are written and the table copies them.
const std::string kIssue = R"({"number": "I8", "html_url": "https://web.test/a/b/issues/I8"})";
const std::string kPull = R"({"number": 3, "html_url": "https://web.test/a/b/pulls/3"})";
const std::vector<std::string> kPr3 = {"-user", "a", "-repo", "b", "-number", "3"};

// Builds the arguments around the shared options: pull("close") gives "pull -cmd close -user a
// -repo b -number 3", and `extra` follows at the end. It reads kPr3, which therefore has to be
// initialised before kWrites calls it.
std::vector<std::string> pull(const std::string& cmd, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"pull", "-cmd", cmd};
    args.insert(args.end(), kPr3.begin(), kPr3.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The line names what the answer holds: closing I7 with an answer of "{}" falls back to the number
// given, while one with number and page shows both. A create does not fall back, so an answer that
// is not JSON gives just "created pull request", although pull() also passes -number 3. Reads have
// an empty `told`. In the row with control characters, ESC must appear as "^[" and BEL as "^G".
const std::vector<WriteCase> kWrites = {
    {"fork: the new repository's page", "gitee",
     {"POST", "/repos/a/b/forks", R"({"full_name": "me/b", "html_url": "https://web.test/me/b"})", 201},
     {"fork", "-user", "a", "-repo", "b"}, "", "forked a/b: https://web.test/me/b\n"},
    {"issue create: number and page of the answer", "gitee", {"POST", "/repos/a/issues", kIssue, 201},
     {"issue", "-cmd", "create", "-user", "a", "-repo", "b", "-title", "t"}, "",
     "created issue I8: https://web.test/a/b/issues/I8\n"},
    {"issue create with -show: the answer, then the line", "gitcode", {"POST", "/repos/a/issues", kIssue, 201},
     {"issue", "-cmd", "create", "-user", "a", "-repo", "b", "-title", "t", "-show"}, kIssue + "\n",
     "created issue I8: https://web.test/a/b/issues/I8\n"},
    {"issue close: an answer without them names the number given", "gitee", {"PATCH", "/repos/a/issues/I7", "{}", 200},
     {"issue", "-cmd", "close", "-user", "a", "-repo", "b", "-number", "I7"}, "", "closed issue I7\n"},
    {"issue open on gitcode", "gitcode", {"PATCH", "/repos/a/issues/7", kIssue, 200},
     {"issue", "-cmd", "open", "-user", "a", "-number", "7"}, "", "reopened issue I8: https://web.test/a/b/issues/I8\n"},
    {"issue get is a read: no line", "gitee", {"GET", "/repos/a/b/issues/I8", kIssue, 200},
     {"issue", "-cmd", "get", "-user", "a", "-repo", "b", "-number", "I8"}, "", ""},
    {"pull create: an integer number", "gitee", {"POST", "/repos/a/b/pulls", kPull, 201},
     pull("create", {"-title", "t", "-head", "f", "-base", "master"}), "",
     "created pull request 3: https://web.test/a/b/pulls/3\n"},
    {"pull create: an answer that is not JSON names nothing", "gitee", {"POST", "/repos/a/b/pulls", "created", 201},
     pull("create", {"-title", "t", "-head", "f", "-base", "master"}), "", "created pull request\n"},
    {"pull update", "gitcode", {"PATCH", "/repos/a/b/pulls/3", kPull, 200}, pull("update", {"-body", "x"}), "",
     "updated pull request 3: https://web.test/a/b/pulls/3\n"},
    {"pull close", "gitee", {"PATCH", "/repos/a/b/pulls/3", kPull, 200}, pull("close"), "",
     "closed pull request 3: https://web.test/a/b/pulls/3\n"},
    {"pull open", "gitee", {"PATCH", "/repos/a/b/pulls/3", kPull, 200}, pull("open"), "",
     "reopened pull request 3: https://web.test/a/b/pulls/3\n"},
    {"pull review pass: an empty answer", "gitee", {"POST", "/repos/a/b/pulls/3/review", "", 201},
     pull("review", {"-state", "pass"}), "", "passed the review of pull request 3\n"},
    {"pull review reset", "gitee", {"PATCH", "/repos/a/b/pulls/3/assignees", "{}", 200},
     pull("review", {"-state", "reset"}), "", "reset the review of pull request 3\n"},
    {"pull test pass", "gitee", {"POST", "/repos/a/b/pulls/3/test", "{}", 201}, pull("test", {"-state", "pass"}), "",
     "passed the test of pull request 3\n"},
    {"pull test reset", "gitee", {"PATCH", "/repos/a/b/pulls/3/testers", "{}", 200}, pull("test", {"-state", "reset"}),
     "", "reset the test of pull request 3\n"},
    {"pull merge", "gitee", {"PUT", "/repos/a/b/pulls/3/merge", R"({"sha": "x", "merged": true})", 200}, pull("merge"),
     "", "merged pull request 3\n"},
    {"pull get is a read: no line", "gitee", {"GET", "/repos/a/b/pulls/3", kPull, 200}, pull("get"), "", ""},
    {"service text that would drive the terminal is shown visibly", "gitee",
     {"POST", "/repos/a/issues", R"({"number": "I\u001b[2J", "html_url": "https://web.test/\u001b]0;owned\u0007"})", 201},
     {"issue", "-cmd", "create", "-user", "a", "-repo", "b", "-title", "t"}, "",
     "created issue I^[[2J: https://web.test/^[]0;owned^G\n"},
    {"the token in the answer is hidden", "gitee",
     {"POST", "/repos/a/issues", R"({"number": "I8", "html_url": "https://web.test/?t=)" + kToken + "\"}", 201},
     {"issue", "-cmd", "create", "-user", "a", "-repo", "b", "-title", "t"}, "",
     "created issue I8: https://web.test/?t=***\n"},
};

// Joins with single blanks and adds no quotes, so an argument containing a blank could not be told
// from two. The arguments in the table have none.
std::string joined(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args) line += (line.empty() ? "" : " ") + arg;
    return line;
}

TEST(TerminalMessagesE2E, AWriteSaysWhatItDidOnATerminalOnly) {
    for (const WriteCase& c : kWrites) {
        SCOPED_TRACE(c.name);
        FakeService service;
        service.on(c.answer.method, c.answer.target, c.answer.body, c.answer.status);
        Sandbox sandbox(service.base_url());
        sandbox.set_token(kToken, c.api_type);
        // The terminal receives both streams on one screen, so the expected text is the output
        // followed by the line. It also puts a carriage return before each line feed, which is
        // taken out before the comparison.
        EXPECT_EQ(without_carriage_returns_of_line_ends(run_on_terminal(sandbox, joined(c.args))), c.out + c.told);

        // The same write again without a terminal: the output stays the same, and the line on
        // standard error has to be gone.
        const RunResult result = sandbox.run(c.args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        // The one service sees both runs, the one on the terminal and the one without.
        EXPECT_EQ(service.requests().size(), 2u) << "one request per run";
    }
}

TEST(TerminalMessagesE2E, AFailedWriteSaysOnlyWhyOnATerminal) {
    // No answer is registered, so the write meets the service's 404. The expected text holds that
    // answer's body.
    FakeService service;
    Sandbox sandbox(service.base_url());
    sandbox.set_token(kToken, "gitee");
    const std::string refused = "Abnormal exit, error: post http://127.0.0.1:" + std::to_string(service.port()) +
                                "/repos/a/issues failed: status code: 404: reason: Not Found: text: "
                                "{\"message\":\"Not Found\"}\n";
    const std::vector<std::string> args = {"issue", "-cmd", "create", "-user", "a", "-repo", "b", "-title", "t"};
    // Exactly the same text as without a terminal: a failed write must not add a "created issue"
    // line.
    EXPECT_EQ(without_carriage_returns_of_line_ends(run_on_terminal(sandbox, joined(args))), refused);
    const RunResult result = sandbox.run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, refused);
}

}  // namespace

// Scripts read compact JSON as it always was, without a line feed; a terminal gets one, so that the
// prompt does not follow the closing bracket.
TEST(TerminalMessagesE2E, CompactJsonEndsItsLineOnATerminalOnly) {
    FakeService service;
    const std::string page = R"([{"full_name": "kestrune/a", "public": true, "html_url": "u"}])";
    service.on("GET", "/orgs/kestrune/repos", page);
    Sandbox sandbox(service.base_url());
    sandbox.set_token(kToken, "gitee");
    // The same text as the service's page, blanks included, so this also fails if the program
    // writes the JSON with other spacing.
    const std::string json = R"([{"full_name": "kestrune/a", "public": true, "html_url": "u"}])";
    EXPECT_EQ(without_carriage_returns_of_line_ends(run_on_terminal(sandbox, "show repo -j")), json + "\n");
    const RunResult result = sandbox.run({"show", "repo", "-j"});
    EXPECT_EQ(result.status, 0);
    // The missing line feed is part of the check. Output that ended in one would fail here,
    // although the terminal run above requires it.
    EXPECT_EQ(result.out, json);
}
