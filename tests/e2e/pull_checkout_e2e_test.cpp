// `vantle pull -cmd checkout` against local bare repositories standing for the pull request's head
// and base (file addresses): the head in a branch of its own, moved only while it is vantle's.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "git_repos.h"
#include "sandbox.h"
#include "text/base64.h"

namespace fs = std::filesystem;

namespace {

using namespace e2e;

// A file that cannot be opened gives the empty text, not a failure, so a check that something is
// absent also passes on a missing file; such a check needs a positive one beside it.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A pull request o/r#7 whose head is branch `feature` of repos/head.git; the work tree is a clone
// of repos/base.git.
struct Checkout {
    // Members are built in this order: the sandbox takes the service's address, and each path
    // below hangs on the sandbox's home. Moving one up would read a member not yet built.
    FakeService service;
    Sandbox box{service.base_url()};
    fs::path repos = box.home() / "repos";
    fs::path head = repos / "head.git";
    fs::path base = repos / "base.git";
    fs::path work = box.home() / "work";
    // The id of the first commit on `feature`, which a fresh checkout must land on.
    std::string first;

    // `feature` is put into the head repository alone, so the clone of the base does not hold it
    // and a checkout has to fetch it. The base needs its commit before it is cloned.
    Checkout() {
        box.set_token(kToken, "gitee");
        bare_with_commit(base, "master", "a.txt", "base\n");
        first = bare_with_commit(head, "feature", "a.txt", "one\n");
        clone_to(base, work);
        answer();
    }
    // The pull request as the service gives it; `head_repo` false: its head repository is gone.
    void answer(bool head_repo = true, bool is_private = false) {
        // The address ends in `/head` while the folder on disk is `head.git`, so the checkout must
        // cope with an address that lacks the suffix.
        const std::string repo = head_repo ? R"({"html_url":"file://)" + (repos / "head").string() +
                                                 R"(","private":)" + (is_private ? "true" : "false") + "}"
                                           : "null";
        service.on("GET", "/repos/o/r/pulls/7",
                   R"({"number":7,"head":{"ref":"feature","repo":)" + repo +
                       R"(},"base":{"ref":"master","repo":{"html_url":"file://)" + (repos / "base").string() + R"("}}})");
    }
    // Runs inside the work tree, as the command acts on the repository of the current folder. What
    // a test adds comes after the fixed options.
    RunResult run(std::vector<std::string> more = {}, std::vector<std::string> env = {}) {
        std::vector<std::string> args = {"pull", "-cmd", "checkout", "-user", "o", "-repo", "r", "-number", "7"};
        args.insert(args.end(), more.begin(), more.end());
        return box.run(args, RunInput{"", env, work});
    }
    std::string at(const std::string& ref) { return git_in(work, "rev-parse " + ref); }
    // symbolic-ref names a branch and fails on a detached HEAD, so a checkout that left HEAD on a
    // bare commit would not pass for one on `pr-7`.
    std::string current() { return git_in(work, "symbolic-ref --short HEAD"); }
};

}  // namespace

TEST(PullCheckoutE2E, AFreshBranchThenFastForwardThenForcePush) {
    Checkout c;
    RunResult result = c.run();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(c.current(), "pr-7");
    EXPECT_EQ(c.at("pr-7"), c.first);
    // This entry in the clone's configuration marks the branch as made for that pull request; a
    // `pr-7` made by hand lacks it and is refused in RefusalsMoveNothing.
    EXPECT_EQ(git_in(c.work, "config branch.pr-7.vantle-pull"), "o/r#7");

    // `pr-7` is the current branch now, so its ref and the checked out file must move together;
    // hence the check of both the id and the text of a.txt.
    const std::string moved = push_commit(c.head, "feature", "a.txt", "two\n");
    result = c.run();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(c.at("pr-7"), moved);
    EXPECT_EQ(read_file(c.work / "a.txt"), "two\n");

    // From another branch: the branch is switched to, then reset to the force-pushed head.
    git_in(c.work, "switch --quiet master");
    // The last argument makes it a force-push. `pr-7` holds no commit of its own here, so
    // resetting it loses nothing; with one, the same push is refused in the next test.
    const std::string forced = push_commit(c.head, "feature", "a.txt", "forced\n", true);
    result = c.run();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(c.current(), "pr-7");
    EXPECT_EQ(c.at("pr-7"), forced);
    EXPECT_EQ(read_file(c.work / "a.txt"), "forced\n");
}

TEST(PullCheckoutE2E, RefusalsMoveNothing) {
    struct Refusal {
        std::string name;
        // Runs on a fresh Checkout before the state is noted, so what it changes, even by running
        // the program itself, counts as the state to keep.
        std::function<void(Checkout&)> prepare;
        std::vector<std::string> more;
        std::string err;  // "" checks only that something was said
    };
    const std::vector<Refusal> cases = {
        {"a branch of that name vantle did not make",
         [](Checkout& c) { git_in(c.work, "branch pr-7"); },
         {},
         "Abnormal exit, error: branch pr-7 exists and was not made by vantle for pull request o/r#7; check it out "
         "under another name with -branch NAME\n"},
        {"its own branch holding a commit of its own after a force-push",
         [](Checkout& c) {
             // The program has to make `pr-7` first, so that the branch carries its mark; without
             // that run the case would end in the refusal above, for a branch it did not make. The
             // commit of mine.txt then comes before the force-push, which leaves a reset with
             // something to lose.
             push_commit(c.head, "feature", "a.txt", "two\n");
             ASSERT_EQ(c.run().status, 0);
             std::ofstream(c.work / "mine.txt") << "mine\n";
             git_in(c.work, "add mine.txt");
             git_in(c.work, "commit --quiet -m mine");
             push_commit(c.head, "feature", "a.txt", "forced\n", true);
         },
         {},
         "Abnormal exit, error: branch pr-7 holds commits of its own and pull request o/r#7 was force-pushed; keep "
         "them and check it out under another name with -branch NAME\n"},
        {"a dirty work tree the switch would overwrite: git's own message",
         [](Checkout& c) { std::ofstream(c.work / "a.txt") << "dirty\n"; },
         {},
         ""},
        {"a branch name git refuses", [](Checkout&) {}, {"-branch", "a..b"},
         "Abnormal exit, error: pull -cmd checkout: 'a..b' cannot be a branch name; choose one with -branch\n"},
        {"a branch name read as an option", [](Checkout&) {}, {"-branch=-f"},
         "Abnormal exit, error: pull -cmd checkout: '-f' cannot be a branch name; choose one with -branch\n"},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.name);
        Checkout c;
        r.prepare(c);
        const std::string branch = c.current();
        const std::string tip = c.at(branch);
        // The empty text stands for no `pr-7`, as most cases start without one. Comparing it again
        // after the run also catches a refused run that left a new branch behind.
        const std::string pr = git_ok(c.work, "rev-parse --verify --quiet pr-7") ? c.at("pr-7") : "";
        const std::string tree = read_file(c.work / "a.txt");
        const RunResult result = c.run(r.more);
        EXPECT_EQ(result.status, 1);
        // With no expected text, the message is git's own, so a fragment of it is looked for
        // instead of the whole wording.
        if (r.err.empty()) EXPECT_NE(result.err.find("would be overwritten"), std::string::npos) << result.err;
        else EXPECT_EQ(result.err, r.err);
        EXPECT_EQ(c.current(), branch);
        EXPECT_EQ(c.at(branch), tip);
        EXPECT_EQ(git_ok(c.work, "rev-parse --verify --quiet pr-7") ? c.at("pr-7") : "", pr);
        // In the dirty case this is the text "dirty\n", which shows that the uncommitted change
        // outlived the refused switch.
        EXPECT_EQ(read_file(c.work / "a.txt"), tree);
    }
}

TEST(PullCheckoutE2E, ABranchOfItsNameAndAGoneHeadRepository) {
    Checkout c;
    RunResult result = c.run({"-branch", "try/it"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(c.current(), "try/it");
    EXPECT_EQ(c.at("try/it"), c.first);

    // The head repository is gone: the base repository's pull request ref is fetched; its address
    // may end with ".git" already, as gitee's do.
    Checkout gone;
    gone.answer(false);
    // Scripted again after answer(false), because that one gives the base address as `/base`; here
    // it is `/base.git`, and adding the suffix a second time would name a folder that does not
    // exist.
    gone.service.on("GET", "/repos/o/r/pulls/7",
                    R"({"number":7,"head":{"ref":"feature","repo":null},"base":{"repo":{"html_url":"file://)" +
                        gone.base.string() + R"("}}})");
    // Copies the head's commit into the base repository under `refs/pull/7/head`, from where it
    // can be fetched without the head repository's address. The id stays the same, so `gone.first`
    // is still the expected tip.
    git_in(gone.head.parent_path(), "--git-dir=" + gone.head.string() + " push --quiet " + gone.base.string() +
                                        " feature:refs/pull/7/head");
    result = gone.run();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(gone.at("pr-7"), gone.first);
}

// The token reaches git through the environment alone, for a private repository on the service's
// own web host, and never a command line or the repository's configuration.
TEST(PullCheckoutE2E, TheTokenOnNoCommandLine) {
    struct Scope {
        std::string name;
        bool is_private;
        std::string web;  // below the folder of the repositories
        bool token;       // whether git's environment holds it
    };
    // The token needs both conditions, a private head and the web host's address. The second and
    // third cases each take one of them away.
    const std::vector<Scope> cases = {
        {"a private head on the web host", true, "", true},
        {"a public head on the web host", false, "", false},
        {"a private head elsewhere", true, "/web", false},
    };
    for (const Scope& scope : cases) {
        SCOPED_TRACE(scope.name);
        Checkout c;
        nlohmann::ordered_json profile = Sandbox::default_profile(c.service.base_url());
        profile["html_url"] = "file://" + c.repos.string() + scope.web;
        c.box.write_profile("gitee-conf.yaml", profile);
        c.answer(true, scope.is_private);
        const fs::path bin = c.box.home() / "recording";
        fs::create_directories(bin);
        const fs::path log = c.box.home() / "git-args", env_log = c.box.home() / "git-env";
        // A `git` that notes its arguments, one on a line, and its GIT_CONFIG variables, then
        // becomes the real one. The real git is named by its full path, since a search of PATH
        // would find this script again and loop.
        std::ofstream(bin / "git") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << log.string()
                                   << "'\nenv | grep '^GIT_CONFIG' >> '" << env_log.string()
                                   << "'\nexec /usr/bin/git \"$@\"\n";
        fs::permissions(bin / "git", fs::perms::owner_all);
        const std::string path = "PATH=" + bin.string() + ":/usr/bin:/bin";

        // Both options given: git is not run at all.
        EXPECT_EQ(
            c.box.run({"pull", "-cmd", "get", "-user", "o", "-repo", "r", "-number", "7"}, RunInput{"", {path}, c.work})
                .status,
            0);
        // The script creates the log at its first call, so a missing file proves that git was not
        // started. This has to be checked before the checkout below, which fills it.
        EXPECT_FALSE(fs::exists(log));

        const RunResult result = c.run({}, {path});
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string header = "Authorization: Basic " + base64_encode("oauth2:" + kToken);
        // Shows that the log was written and read; without it the two searches for the token below
        // would pass on an empty log.
        EXPECT_NE(read_file(log).find("fetch"), std::string::npos);
        EXPECT_EQ(read_file(log).find(kToken), std::string::npos);
        // The encoded form gives the token away as much as the plain one, so both are looked for.
        EXPECT_EQ(read_file(log).find(base64_encode("oauth2:" + kToken)), std::string::npos);
        const std::string env = read_file(env_log);
        // Git reads settings from these numbered variables, and `http.<address>.extraHeader`
        // limits the header to addresses below that one. Comparing with `scope.token` checks its
        // absence too, and the check of the value covers a header set for some other address.
        EXPECT_EQ(env.find("GIT_CONFIG_KEY_0=http.file://" + c.repos.string() + "/.extraHeader\n") != std::string::npos,
                  scope.token);
        EXPECT_EQ(env.find("GIT_CONFIG_VALUE_0=" + header + "\n") != std::string::npos, scope.token);
        EXPECT_EQ(read_file(c.work / ".git" / "config").find(base64_encode("oauth2:" + kToken)), std::string::npos);
    }
}

TEST(PullCheckoutE2E, OutsideAWorkTreeOrWithoutGit) {
    Checkout c;
    RunResult result = c.box.run({"pull", "-cmd", "checkout", "-user", "o", "-repo", "r", "-number", "7"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Abnormal exit, error: pull -cmd checkout: the current folder is not in a git work tree\n");
    // PATH names a folder that does not exist, so the search for git ends in the system's "No such
    // file or directory".
    result = c.run({}, {"PATH=" + (c.box.home() / "none").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Abnormal exit, error: git cannot be run (No such file or directory): install git and put it on PATH\n");
    // Both refusals come before the pull request is asked for, so the service saw no request from
    // either run.
    EXPECT_TRUE(c.service.requests().empty());
}
