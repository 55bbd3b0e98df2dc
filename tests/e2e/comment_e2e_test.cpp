// `issue -cmd comment` and `pull -cmd comment` end to end: the text from -body, from standard input
// and from the editor (a recording script in its place, on a pseudo-terminal), and what the
// service receives.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"
#include "terminal.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// The canned answer of every case that sends a comment, pulls included. Its html_url is what the
// editor runs expect after "commented: ", and -show is expected to print the whole text plus a
// newline.
const std::string kComment =
    R"({"id": 31, "body": "ok", "html_url": "https://web.test/a/b/issues/I7#note_31", "user": {"login": "ann"}})";
// Ends in a comma and a space, so an expected gitee body is "{", this, then the "body" member and
// "}". The gitcode cases expect the token in the query (kQuery) and a body without it.
const std::string kTokenField = R"("access_token": "0123456789abcdef0123456789abcdef", )";

// An issue's number is "I7" and a pull request's "7", which is why the expected paths end in
// /issues/I7/comments and /pulls/7/comments. With `more` empty the command has no -body.
std::vector<std::string> comment(const std::string& noun, const std::vector<std::string>& more) {
    std::vector<std::string> args = {noun, "-cmd", "comment", "-user", "a", "-repo", "b", "-number",
                                     noun == "issue" ? "I7" : "7"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A case gives, in order, its name, api type, canned answers, arguments, expected requests,
// output, error text, status and, where it matters, standard input. Empty braces for the expected
// requests mean that nothing may be sent.
TEST(CommentE2E, FromTheCommandLineAndStandardInput) {
    const std::string issue_path = "/repos/a/b/issues/I7/comments";
    const std::string pull_path = "/repos/a/b/pulls/7/comments";
    // Shared by the empty -body and the blanks on standard input: " \n\t\r\n" counts as empty,
    // although the line end after real text is kept and sent.
    const std::string empty = "Abnormal exit, error: the comment is empty; nothing was sent\n";
    std::vector<Case> cases = {
        {"gitee issue: the token first in the body, -show prints the answer",
         "gitee",
         {{"POST", issue_path, kComment, 201}},
         comment("issue", {"-body", "looks good", "-show"}),
         {{"POST", issue_path, "{" + kTokenField + R"("body": "looks good"})"}},
         kComment + "\n",
         "",
         0},
        {"gitcode pull: the token in the query, nothing printed off a terminal",
         "gitcode",
         {{"POST", pull_path, kComment, 201}},
         comment("pull", {"-body", "ok"}),
         {{"POST", pull_path + kQuery, R"({"body": "ok"})"}},
         "",
         "",
         0},
        {"-body - reads standard input exactly as written, lines and all",
         "gitee",
         {{"POST", pull_path, kComment, 201}},
         comment("pull", {"-body", "-"}),
         {{"POST", pull_path, "{" + kTokenField + R"("body": "# Heading\n\u4fee\u590d\n"})"}},
         "",
         "",
         0,
         "# Heading\n修复\n"},
        {"-body - with blanks only on standard input: nothing sent", "gitee", {}, comment("issue", {"-body", "-"}), {},
         "", empty, 1, " \n\t\r\n"},
        {"an empty -body: nothing sent", "gitee", {}, comment("issue", {"-body", ""}), {}, "", empty, 1},
        {"standard input that is not UTF-8: nothing sent",
         "gitee",
         {},
         comment("issue", {"-body", "-"}),
         {},
         "",
         "Abnormal exit, error: the comment is not UTF-8 text; nothing was sent\n",
         1,
         "caf\xe9\n"},
        {"no -body and no terminal: told how to give the text, nothing sent",
         "gitee",
         {},
         comment("pull", {}),
         {},
         "",
         "Abnormal exit, error: no comment text: give -body TEXT, or -body - to read it from standard input\n",
         1},
        {"a refusal is reported with the token hidden",
         "gitcode",
         {{"POST", issue_path, R"({"message":"Not Found"})", 404}},
         comment("issue", {"-body", "x"}),
         {{"POST", issue_path + kQuery, R"({"body": "x"})"}},
         "",
         "Abnormal exit, error: post http://127.0.0.1:{port}/repos/a/b/issues/I7/comments?access_token=*** failed: "
         "status code: 404: reason: Not Found: text: {\"message\":\"Not Found\"}\n",
         1},
    };
    run_cases(cases);
}

// Standard input is read with a bound: 1 MiB is taken, anything longer (an endless stream too) is
// refused before a request.
TEST(CommentE2E, StandardInputOfAtMostOneMebibyte) {
    // `size` counts only when `file` is empty; a named file is passed to the program as it is.
    // `sent` selects the expected status, the number of requests and which text is compared.
    struct Input {
        std::string name;
        std::string file;  // "" : a file of `size` bytes written for the case
        size_t size;
        bool sent;
    };
    // The bound lies between the first two: 1 << 20 is 1048576 bytes and is sent, 1048577 is
    // refused. /dev/zero has no end, so a program that read to the end before measuring would
    // never finish.
    const std::vector<Input> inputs = {
        {"exactly 1 MiB", "", size_t{1} << 20, true},
        {"a byte more", "", (size_t{1} << 20) + 1, false},
        {"an endless stream", "/dev/zero", 0, false},
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        FakeService service;
        // The answer is set up for the refused inputs as well, so a request sent by mistake would
        // find a working service and show in the count below.
        service.on("POST", "/repos/a/b/pulls/7/comments", kComment, 201);
        Sandbox box(service.base_url());
        box.set_token(kToken, "gitcode");
        std::string file = input.file;
        if (file.empty()) {
            file = (box.home() / "comment.txt").string();
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before the program reads it.
            std::ofstream(file) << std::string(input.size, 'x');
        }
        const RunResult result = box.run_with_stdin_file(comment("pull", {"-body", "-"}), file);
        EXPECT_EQ(result.status, input.sent ? 0 : 1);
        EXPECT_EQ(service.requests().size(), input.sent ? 1u : 0u);
        if (input.sent) {
            // The whole body is compared, so a cut or altered text shows: 10 bytes before the
            // text, 1048576 of it and 2 after make 1048588.
            EXPECT_EQ(service.requests()[0].body, R"({"body": ")" + std::string(input.size, 'x') + "\"}");
        } else {
            EXPECT_EQ(result.err, "Abnormal exit, error: the comment is longer than 1 MiB; nothing was sent\n");
        }
    }
}

// A file that cannot be opened gives an empty string. If the editor script never ran, the
// comparisons of its records therefore fail instead of throwing.
std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// With no -body and a terminal on both ends the editor writes the comment: VISUAL, else EDITOR, run
// through the shell with the file's path as one argument, on a file in a private folder that is
// gone afterwards.
TEST(CommentE2E, FromTheEditorOnATerminal) {
    // An empty `writes` makes the script leave the template untouched; it does not empty the file.
    struct Edit {
        std::string name;
        std::string editor_env;  // VISUAL / EDITOR entries; "{editor}" is the recording script
        std::string writes;      // what the editor leaves in the file
        int editor_status;
        std::string request_body;  // "" : nothing sent
        std::string shown;         // the terminal's text
    };
    // Starts with a blank line for the text. Once both # lines are dropped only that line end
    // remains, so an untouched template counts as an empty comment.
    const std::string template_text =
        "\n# Write your comment on issue I7 of a/b above these lines.\n"
        "# Lines starting with '#' are dropped; an empty comment is not sent.\n";
    // In the first edit "#dropped" goes, the indented # line stays and the line ends after it are
    // cut, leaving two lines. Its --wait shows that VISUAL may hold a command with arguments. The
    // last edit leaves usable text but exits with 3, and the status decides: nothing is sent.
    const std::vector<Edit> edits = {
        {"VISUAL: lines starting with # dropped, trailing blank lines too", "VISUAL=\"{editor} --wait\"",
         "First line\n#dropped\n  # kept, not at the start\n\n\n", 0,
         "{" + kTokenField + R"("body": "First line\n  # kept, not at the start"})",
         "commented: https://web.test/a/b/issues/I7#note_31\nstatus=0\n"},
        {"EDITOR when VISUAL is empty", "VISUAL= EDITOR={editor}", "from EDITOR", 0,
         "{" + kTokenField + R"("body": "from EDITOR"})",
         "commented: https://web.test/a/b/issues/I7#note_31\nstatus=0\n"},
        {"the template left as it was: nothing sent", "VISUAL={editor}", "", 0, "",
         "Abnormal exit, error: the comment is empty; nothing was sent\nstatus=1\n"},
        {"an editor that fails: nothing sent", "VISUAL={editor}", "text", 3, "",
         "vantle: error: the editor ended with status 3; nothing was sent\nstatus=1\n"},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        FakeService service;
        service.on("POST", "/repos/a/b/issues/I7/comments", kComment, 201);
        Sandbox box(service.base_url());
        box.set_token(kToken, "gitee");
        // A folder whose name the shell would split: the path must reach the editor whole.
        const fs::path tmp = box.home() / "tmp dir;x";
        fs::create_directories(tmp);
        const fs::path editor = box.home() / "editor.sh";
        const fs::path record = box.home() / "record";
        // The script drops a leading --wait, then records the argument count, the path, the
        // folder's mode and the template. The copy must come before the write that replaces the
        // template. `writes` stands in single quotes, so it must hold none itself; printf '%s'
        // adds no line end. The stream closes with this statement, as Linux refuses to execute a
        // file still open for writing.
        std::ofstream(editor) << "#!/bin/sh\n"
                              << "[ $# -eq 2 ] && [ \"$1\" = --wait ] && shift\n"
                              << "printf '%s\\n' \"$#\" \"$1\" > '" << record.string() << "/args'\n"
                              << "stat -c %a \"$(dirname \"$1\")\" > '" << record.string() << "/mode'\n"
                              << "cp \"$1\" '" << record.string() << "/template'\n"
                              << (edit.writes.empty() ? "" : "printf '%s' '" + edit.writes + "' > \"$1\"\n")
                              << "exit " << edit.editor_status << "\n";
        fs::permissions(editor, fs::perms::owner_all);
        fs::create_directories(record);
        // TMPDIR needs its double quotes because the folder's name holds a space and a semicolon.
        const std::string env =
            replace_all(edit.editor_env, "{editor}", editor.string()) + " TMPDIR=\"" + tmp.string() + "\"";

        // The run yields only the terminal's text, so the echo adds the exit status to it. A
        // terminal writes each line end as a carriage return and a line feed, hence the stripping
        // before the comparison.
        const std::string shown = without_carriage_returns_of_line_ends(
            run_on_terminal(box, "issue -cmd comment -user a -repo b -number I7; echo status=$?", "", env));

        EXPECT_EQ(shown, edit.shown);
        EXPECT_EQ(read_file(record / "template"), template_text);
        // Mode 700 keeps other users out of the folder while the comment is being written.
        EXPECT_EQ(read_file(record / "mode"), "700\n");
        const std::string args = read_file(record / "args");
        // The record is the argument count, then the path. Had the shell split "tmp dir;x", the
        // count or the path's start would differ, so this one prefix checks both.
        EXPECT_TRUE(args.starts_with("1\n" + tmp.string() + "/vantle-")) << args;
        EXPECT_TRUE(args.ends_with("/COMMENT.md\n")) << args;
        EXPECT_TRUE(fs::is_empty(tmp)) << "the private folder is removed";
        const auto requests = service.requests();
        ASSERT_EQ(requests.size(), edit.request_body.empty() ? 0u : 1u);
        if (!requests.empty()) {
            EXPECT_EQ(requests[0].body, edit.request_body);
        }
    }
}

}  // namespace
