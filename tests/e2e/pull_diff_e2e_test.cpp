// `vantle pull -cmd diff`: a pull request's files, every page, as one unified diff, from both forms
// of the services' `patch`; piped plain, on a terminal coloured and in its visible form.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "git_repos.h"
#include "sandbox.h"
#include "terminal.h"

namespace fs = std::filesystem;

namespace {

using namespace e2e;

// Page 1 (full at the sandbox's page size of 3): the patch as a text, with additions and deletions
// as numbers and as texts; as gitee's object, a new file; a pure rename with a null status.
const std::string kPage1 =
    R"([{"filename":"a.txt","status":"modified","additions":1,"deletions":"1","patch":"@@ -1 +1 @@\n-old\n+new"},)"
    R"({"filename":"b.txt","additions":"2","deletions":0,"status":null,"patch":{"diff":"@@ -0,0 +1,2 @@\n+x\n+y\n",)"
    R"("old_path":"b.txt","new_path":"b.txt","new_file":true,"deleted_file":false,"renamed_file":false,"too_large":false}},)"
    R"({"filename":"d.txt","status":null,"additions":0,"deletions":0,"patch":{"diff":"","old_path":"c.txt",)"
    R"("new_path":"d.txt","new_file":false,"deleted_file":false,"renamed_file":true,"too_large":false}}])";
// Page 2: a file too large for the service, and a deleted one whose patch carries an escape.
const std::string kPage2 =
    R"([{"filename":"big.bin","patch":{"diff":"","old_path":"big.bin","new_path":"big.bin","too_large":true}},)"
    R"({"filename":"e.txt","status":"removed","patch":"@@ -1 +0,0 @@\n-\u001b]0;owned\u0007\tz\n"}])";

const std::string kDiff =
    "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n@@ -1 +1 @@\n-old\n+new\n"
    "diff --git a/b.txt b/b.txt\nnew file mode 100644\n--- /dev/null\n+++ b/b.txt\n@@ -0,0 +1,2 @@\n+x\n+y\n"
    "diff --git a/c.txt b/d.txt\nrename from c.txt\nrename to d.txt\n"
    "diff --git a/big.bin b/big.bin\n"
    "diff --git a/e.txt b/e.txt\ndeleted file mode 100644\n--- a/e.txt\n+++ /dev/null\n@@ -1 +0,0 @@\n"
    "-\x1b]0;owned\x07\tz\n";
// Goes to standard error, so a piped diff stays one that git can read.
const std::string kTooLarge = "vantle: too large for the service to show its changes: big.bin\n";
// Without the query: an answer scripted on this bare path also serves requests that carry one,
// which the cases with a single page use.
const std::string kFiles = "/repos/o/r/pulls/7/files";

// Page 1 holds three files, as many as were asked for, so a second page is requested; page 2 holds
// two, fewer than three, which ends the listing. page_requests() pins this: a request for page 3
// would fail the cases.
std::vector<Answer> pages() {
    return {{"GET", kFiles + kQuery + "&page=1&per_page=3", kPage1}, {"GET", kFiles + kQuery + "&page=2&per_page=3", kPage2}};
}

std::vector<Request> page_requests() { return gets({kFiles + kQuery + "&page=1&per_page=3", kFiles + kQuery + "&page=2&per_page=3"}); }

// Additions come last, so `diff({"-number", "x"})` gives the option twice, and that case relies on
// the later value being the one read.
std::vector<std::string> diff(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"pull", "-cmd", "diff", "-user", "o", "-repo", "r", "-number", "7"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

}  // namespace

TEST(PullDiffE2E, PipedThePlainDiff) {
    // A file too large is a notice and not a failure: the status stays 0, also with -name-only,
    // which gives a renamed file by its new path, d.txt. A patch that starts with its own `diff
    // --git` line gets none added, one that starts with `---` gets that line alone. A patch of the
    // wrong type ends with status 1 and no output.
    run_cases({
        {"both patch forms, every page", "gitee", pages(), diff(), page_requests(), kDiff, kTooLarge, 0},
        {"-name-only lists the paths", "gitee", pages(), diff({"-name-only"}), page_requests(),
         "a.txt\nb.txt\nd.txt\nbig.bin\ne.txt\n", kTooLarge, 0},
        {"a patch that brings its own header or file lines keeps them", "gitee",
         {{"GET", kFiles,
           R"([{"filename":"a","patch":"diff --git a/a b/a\nindex 1..2 100755\n--- a/a\n+++ b/a\n@@ -1 +1 @@\n-x\n+y"},)"
           R"({"filename":"b","patch":"--- a/b\n+++ b/b\n@@ -1 +1 @@\n-x\n+y\n"}])"}},
         diff(), gets({kFiles + kQuery + "&page=1&per_page=3"}),
         "diff --git a/a b/a\nindex 1..2 100755\n--- a/a\n+++ b/a\n@@ -1 +1 @@\n-x\n+y\n"
         "diff --git a/b b/b\n--- a/b\n+++ b/b\n@@ -1 +1 @@\n-x\n+y\n",
         "", 0},
        {"no files: nothing", "gitee", {{"GET", kFiles, "[]"}}, diff(), gets({kFiles + kQuery + "&page=1&per_page=3"}),
         "", "", 0},
        {"a patch of neither form is named", "gitee", {{"GET", kFiles, R"([{"filename":"a","patch":7}])"}}, diff(),
         gets({kFiles + kQuery + "&page=1&per_page=3"}), "",
         "vantle: error: the 'patch' of a changed file is neither a text nor a map\n", 1},
        {"a pull request number that is not digits sends nothing", "gitee", {}, diff({"-number", "x"}), {}, "", "*", 2},
    });
}

// On a terminal: added lines green, removed red, hunk headers cyan, and no escape of the service's
// reaches the terminal.
TEST(PullDiffE2E, OnATerminalColouredAndVisible) {
    FakeService service;
    for (const Answer& a : pages()) service.on(a.method, a.target, a.body);
    Sandbox box(service.base_url());
    box.set_token(kToken, "gitee");
    // Standard output and standard error share the terminal, so the notice and the diff arrive as
    // one text, and the comparison below also fixes that the notice comes first.
    const std::string shown =
        without_carriage_returns_of_line_ends(run_on_terminal(box, "pull -cmd diff -user o -repo r -number 7"));
    const std::string cyan = "\x1b[0;36m", red = "\x1b[0;31m", green = "\x1b[0;32m", reset = "\x1b[0m";
    // The `---` and `+++` lines stay uncoloured although they begin like removed and added lines,
    // so colouring must tell file lines from hunk lines. Each reset stands before the line feed.
    // In e.txt the escape byte shows as `^[` and the bell as `^G`, while the tab is kept.
    EXPECT_EQ(shown, kTooLarge + "diff --git a/a.txt b/a.txt\n--- a/a.txt\n+++ b/a.txt\n" + cyan + "@@ -1 +1 @@" + reset +
                         "\n" + red + "-old" + reset + "\n" + green + "+new" + reset + "\n" +
                         "diff --git a/b.txt b/b.txt\nnew file mode 100644\n--- /dev/null\n+++ b/b.txt\n" + cyan +
                         "@@ -0,0 +1,2 @@" + reset + "\n" + green + "+x" + reset + "\n" + green + "+y" + reset + "\n" +
                         "diff --git a/c.txt b/d.txt\nrename from c.txt\nrename to d.txt\n"
                         "diff --git a/big.bin b/big.bin\n"
                         "diff --git a/e.txt b/e.txt\ndeleted file mode 100644\n--- a/e.txt\n+++ /dev/null\n" +
                         cyan + "@@ -1 +0,0 @@" + reset + "\n" + red + "-^[]0;owned^G\tz" + reset + "\n");
    // A second run against the same answers, with colours turned off by NO_COLOR: the list of
    // paths must carry no escape at all, and the notice still comes before it.
    const std::string plain = without_carriage_returns_of_line_ends(
        run_on_terminal(box, "pull -cmd diff -user o -repo r -number 7 -name-only", "", "NO_COLOR=1"));
    EXPECT_EQ(plain, kTooLarge + "a.txt\nb.txt\nd.txt\nbig.bin\ne.txt\n");
}

// What the diff gives applies with git to the base it was made against.
TEST(PullDiffE2E, GitAppliesThePipedDiff) {
    // One file of each kind git treats differently: a change with a line of context, a new file
    // and a pure rename. The first two patches end without a line feed, which git would reject as
    // a corrupt patch if the diff did not add it.
    const std::string files =
        R"([{"filename":"a.txt","patch":"@@ -1,2 +1,2 @@\n-old\n+new\n keep"},)"
        R"({"filename":"n.txt","status":"added","patch":"@@ -0,0 +1 @@\n+fresh"},)"
        R"({"filename":"d.txt","patch":{"diff":"","old_path":"c.txt","new_path":"d.txt","renamed_file":true}}])";
    FakeService service;
    service.on("GET", kFiles + kQuery + "&page=1&per_page=3", files);
    // Three files fill the first page, so a second one is asked for, and its empty list ends the
    // listing.
    service.on("GET", kFiles + kQuery + "&page=2&per_page=3", "[]");
    Sandbox box(service.base_url());
    box.set_token(kToken, "gitee");
    const RunResult result = box.run(diff());
    ASSERT_EQ(result.status, 0) << result.err;
    const fs::path work = box.home() / "work";
    fs::create_directories(work);
    git_in(work, "init --quiet");
    // These files are the state the diff starts from: `old` and `keep` match the two old lines of
    // `@@ -1,2 +1,2 @@`, c.txt is the source of the rename, and n.txt must not exist yet.
    std::ofstream(work / "a.txt") << "old\nkeep\n";
    std::ofstream(work / "c.txt") << "moved\n";
    // The temporary stream is closed at the end of this statement, so the whole diff is on disk
    // before git reads it.
    std::ofstream(work / "the.diff") << result.out;
    git_in(work, "apply the.diff");
    std::ifstream a(work / "a.txt"), n(work / "n.txt"), d(work / "d.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), "new\nkeep\n");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(n), {}), "fresh\n");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(d), {}), "moved\n");
    // A rename, not a copy: the old name has to be gone as well.
    EXPECT_FALSE(fs::exists(work / "c.txt"));
}
