// The configuration's folder, trusted as ssh trusts ~/.ssh, end to end as a user whom file modes
// bind: a folder that others may write, or that belongs to someone else, and a file (or what its
// link names) of someone else make every command refuse with one line that names the fix, and
// `config` writes nothing. A folder made under any umask is the user's alone, and `config` ended
// by a signal leaves no temporary file behind.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "as_user.h"
#include "fault_support.h"
#include "sandbox.h"
#include "text/base64.h"

namespace fs = std::filesystem;
using namespace faults;

namespace {

const std::string kOld = "token: " + base64_encode("old-token") + "\napi_type: gitcode\nkept: 1\n";
const std::vector<std::string> kConfig = {"config", "-token", "new-token", "-api-type", "gitcode"};

// Kind, rights, owner, link and text of everything under `home`.
std::map<fs::path, std::string> tree(const fs::path& home) {
    std::map<fs::path, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        struct stat st {};
        lstat(entry.path().c_str(), &st);
        std::string seen = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid);
        if (S_ISLNK(st.st_mode)) seen += " -> " + fs::read_symlink(entry.path()).string();
        if (S_ISREG(st.st_mode)) seen += " " + read_text(entry.path());
        entries[entry.path()] = seen;
    }
    return entries;
}

struct TrustCase {
    const char* name;
    // Lays out <home>, which is then handed over to the user.
    std::function<void(const fs::path& home)> setup;
    std::vector<std::string> theirs;  // paths under <home> then given back to root: another user's
    std::string message;  // "{home}" and "{user}" stand for the home folder and the user's name
};

TEST(TrustedFolder, AFolderOrFileOthersControlIsRefusedByEveryCommand) {
    const Runner runner;
    if (!runner.unusable().empty()) GTEST_SKIP() << runner.unusable();
    if (geteuid() != 0) GTEST_SKIP() << "needs root to lay out another user's files";
    const auto conf_in = [](const fs::path& home, fs::perms dir_mode) {
        fs::create_directories(home / ".vantle");
        write_text(home / ".vantle" / "conf.yaml", kOld, fs::perms(0600));
        fs::permissions(home / ".vantle", dir_mode);
    };
    const std::string writable = "vantle: error: {home}/.vantle may be written by group or others; fix it with: "
                                 "chmod go-w {home}/.vantle";
    const std::vector<TrustCase> cases = {
        {"folder writable by all", [&](const fs::path& home) { conf_in(home, fs::perms(0777)); }, {}, writable},
        {"folder writable by its group", [&](const fs::path& home) { conf_in(home, fs::perms(0770)); }, {}, writable},
        {"folder writable by all, no file yet",
         [&](const fs::path& home) {
             fs::create_directories(home / ".vantle");
             fs::permissions(home / ".vantle", fs::perms(0777));
         },
         {},
         writable},
        {"folder of another user",
         [&](const fs::path& home) {
             conf_in(home, fs::perms(0755));
         },
         {".vantle"},
         "vantle: error: {home}/.vantle belongs to another user; fix it with: chown {user} {home}/.vantle"},
        {"file of another user",
         [&](const fs::path& home) {
             conf_in(home, fs::perms(0700));
             fs::permissions(home / ".vantle" / "conf.yaml", fs::perms(0644));
         },
         {".vantle/conf.yaml"},
         "vantle: error: {home}/.vantle/conf.yaml belongs to another user; fix it with: chown {user} "
         "{home}/.vantle/conf.yaml"},
        {"a link planted by another user in a folder all may write, to the user's own file",
         [&](const fs::path& home) {
             fs::create_directories(home / ".vantle");
             write_text(home / "notes.txt", "# mine\nkept: 1\n", fs::perms(0600));
             fs::create_symlink(home / "notes.txt", home / ".vantle" / "conf.yaml");
             fs::permissions(home / ".vantle", fs::perms(01777));
         },
         {".vantle/conf.yaml"},
         writable},
        {"a link of another user",
         [&](const fs::path& home) {
             fs::create_directories(home / ".vantle");
             write_text(home / "notes.txt", kOld, fs::perms(0600));
             fs::create_symlink("../notes.txt", home / ".vantle" / "conf.yaml");
             fs::permissions(home / ".vantle", fs::perms(0700));
         },
         {".vantle/conf.yaml"},
         "vantle: error: {home}/.vantle/conf.yaml belongs to another user; fix it with: chown -h {user} "
         "{home}/.vantle/conf.yaml"},
        {"a link to another user's file",
         [&](const fs::path& home) {
             fs::create_directories(home / ".vantle");
             write_text(home / "theirs.yaml", kOld, fs::perms(0644));
             fs::create_symlink("../theirs.yaml", home / ".vantle" / "conf.yaml");
             fs::permissions(home / ".vantle", fs::perms(0700));
         },
         {"theirs.yaml"},
         "vantle: error: {home}/.vantle/conf.yaml is a link to {home}/theirs.yaml, which belongs to another user; "
         "fix it with: chown {user} {home}/theirs.yaml"},
        {"a service profile of the user's own that belongs to another user",
         [&](const fs::path& home) {
             conf_in(home, fs::perms(0700));
             write_text(home / ".vantle" / "gitcode-conf.yaml", "api_url: http://elsewhere.invalid\n", fs::perms(0644));
         },
         {".vantle/gitcode-conf.yaml"},
         "vantle: error: {home}/.vantle/gitcode-conf.yaml belongs to another user; fix it with: chown {user} "
         "{home}/.vantle/gitcode-conf.yaml"},
        {"a service profile of the user's own that links to another user's file",
         [&](const fs::path& home) {
             conf_in(home, fs::perms(0700));
             write_text(home / "theirs.yaml", "api_url: http://elsewhere.invalid\n", fs::perms(0644));
             fs::create_symlink("../theirs.yaml", home / ".vantle" / "gitcode-conf.yaml");
         },
         {"theirs.yaml"},
         "vantle: error: {home}/.vantle/gitcode-conf.yaml is a link to {home}/theirs.yaml, which belongs to another "
         "user; fix it with: chown {user} {home}/theirs.yaml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        c.setup(box.home());
        runner.hand_over(box);
        for (const auto& path : c.theirs) ASSERT_EQ(lchown((box.home() / path).c_str(), 0, 0), 0) << path;
        const auto before = tree(box.home());
        std::string expected = c.message + "\n";
        for (size_t at; (at = expected.find("{home}")) != std::string::npos;) expected.replace(at, 6, box.home().string());
        for (size_t at; (at = expected.find("{user}")) != std::string::npos;) expected.replace(at, 6, runner.user_name());

        for (const auto& args : std::vector<std::vector<std::string>>{kConfig, {"-v"}, {"show", "repo"}}) {
            SCOPED_TRACE(args[0]);
            const RunResult result = runner.run(box, args);
            faults::expect_clean_failure(result, {"new-token", base64_encode("new-token")});
            EXPECT_EQ(result.err, expected);
        }
        EXPECT_EQ(tree(box.home()), before) << "nothing written";
    }
}

// A loose file in a trusted folder is the user's to fix, and config does: the file becomes 0600.
TEST(TrustedFolder, ConfigNarrowsALooseFileInATrustedFolder) {
    const Runner runner;
    if (!runner.unusable().empty()) GTEST_SKIP() << runner.unusable();
    Sandbox box;
    fs::create_directories(box.home() / ".vantle");
    write_text(box.home() / ".vantle" / "conf.yaml", kOld, fs::perms(0666));
    fs::permissions(box.home() / ".vantle", fs::perms(0755));
    runner.hand_over(box);

    const RunResult result = runner.run(box, kConfig);

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(mode_of(box.home() / ".vantle" / "conf.yaml"), 0600u);
    EXPECT_EQ(mode_of(box.home() / ".vantle"), 0700u);
}

// Under umask 777 the folder and the file config makes are still the user's to read and write,
// and the next run reads them.
TEST(TrustedFolder, AFolderMadeUnderAnyUmaskIsTheUsersAlone) {
    const Runner runner;
    if (!runner.unusable().empty()) GTEST_SKIP() << runner.unusable();
    Sandbox box;
    runner.hand_over(box);
    const std::vector<std::string> umask_777 = {"/bin/sh", "-c", "umask 777; exec \"$@\"", "sh"};

    const RunResult stored = runner.run_through(box, umask_777, kConfig);
    ASSERT_EQ(stored.status, 0) << stored.err;
    EXPECT_EQ(mode_of(box.home() / ".vantle"), 0700u);
    EXPECT_EQ(mode_of(box.home() / ".vantle" / "conf.yaml"), 0600u);

    const RunResult later = runner.run_through(box, umask_777, {"-v"});
    EXPECT_EQ(later.status, 0) << later.err;
    EXPECT_EQ(later.err, "");
}

// config ended by SIGINT, SIGTERM or SIGHUP at any moment leaves the old or the new file, whole,
// and no temporary file holding the token.
TEST(TrustedFolder, ASignalDuringConfigLeavesNoTemporaryFile) {
    const Runner runner;
    if (!runner.unusable().empty()) GTEST_SKIP() << runner.unusable();
    const std::string timeout = find_tool("timeout");
    if (timeout.empty()) GTEST_SKIP() << "needs timeout";
    Sandbox box;
    fs::create_directories(box.home() / ".vantle");
    write_text(box.home() / ".vantle" / "conf.yaml", kOld, fs::perms(0600));
    fs::permissions(box.home() / ".vantle", fs::perms(0700));
    runner.hand_over(box);
    const std::string written = "token: " + base64_encode("new-token") + "\napi_type: gitcode\nkept: 1\n";
    const char* const signals[] = {"INT", "TERM", "HUP"};
    for (int round = 0; round < 90; ++round) {
        // Delays from 1 to 30 ms spread the signal over the whole run.
        const std::string delay = "0.0" + std::string(round % 30 + 1 < 10 ? "0" : "") + std::to_string(round % 30 + 1);
        runner.run_through(box, {timeout, "-s", signals[round % 3], delay}, kConfig);
        std::vector<std::string> litter;
        for (const auto& entry : fs::directory_iterator(box.home() / ".vantle"))
            if (entry.path().filename() != "conf.yaml") litter.push_back(entry.path().filename());
        ASSERT_TRUE(litter.empty()) << "round " << round << ": " << litter.front();
        const std::string now = read_text(box.home() / ".vantle" / "conf.yaml");
        ASSERT_TRUE(now == kOld || now == written) << now;
    }
}

}  // namespace
