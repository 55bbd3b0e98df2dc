// Faults of the files, end to end, run as a user whom file modes bind: the tests run as root, so
// the program is started as nobody (its home and configuration handed over to nobody first). A
// run that meets a fault ends with status 1 and one line, and leaves an existing configuration
// byte for byte as it was, with its mode. Two `config` runs at once never leave a mixed file.

#include <gtest/gtest.h>

#include <algorithm>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "as_user.h"
#include "fault_support.h"
#include "sandbox.h"
#include "text/base64.h"

namespace fs = std::filesystem;
using namespace faults;

namespace {

const std::string kOld = "token: " + base64_encode("old-token") + "\napi_type: gitcode\nkept: 1\n";

struct FileCase {
    const char* name;
    // Lays out <home> (files and modes) before it is handed over; returns the configuration path
    // whose content and mode must survive, or "" when there is none.
    std::function<fs::path(const fs::path& home)> setup;
    std::vector<std::string> args;
    std::vector<std::string> limits;  // prlimit options
    const char* in_message;
};

const std::vector<std::string> kConfig = {"config", "-token", "new-token", "-api-type", "gitcode"};

fs::path existing_conf(const fs::path& home, fs::perms dir_mode, fs::perms file_mode) {
    fs::create_directory(home / ".vantle");
    write_text(home / ".vantle" / "conf.yaml", kOld, file_mode);
    fs::permissions(home / ".vantle", dir_mode);
    return home / ".vantle" / "conf.yaml";
}

TEST(FileFaults, EachFaultEndsWithOneLineAndTheConfigurationAsItWas) {
    const Runner runner;
    if (!runner.unusable().empty()) GTEST_SKIP() << runner.unusable();
    const std::vector<FileCase> cases = {
        {"home not writable",
         [](const fs::path& home) {
             fs::permissions(home, fs::perms(0555));
             return fs::path();
         },
         kConfig, {}, ".vantle: Permission denied"},
        {".vantle not writable", [](const fs::path& home) { return existing_conf(home, fs::perms(0500), fs::perms(0600)); },
         kConfig, {}, "Permission denied"},
        {"conf.yaml unreadable, config",
         [](const fs::path& home) { return existing_conf(home, fs::perms(0700), fs::perms(0200)); }, kConfig, {},
         "conf.yaml: Permission denied"},
        {"conf.yaml unreadable, version",
         [](const fs::path& home) { return existing_conf(home, fs::perms(0700), fs::perms(0200)); }, {"-v"}, {},
         "conf.yaml: Permission denied"},
        {".vantle not searchable, listing",
         [](const fs::path& home) { return existing_conf(home, fs::perms(0600), fs::perms(0600)); }, {"show", "repo"}, {},
         "Permission denied"},
        {".vantle a file",
         [](const fs::path& home) {
             write_text(home / ".vantle", kOld, fs::perms(0600));
             return home / ".vantle";
         },
         kConfig, {}, "a file is in the way"},
        {"conf.yaml a folder",
         [](const fs::path& home) {
             fs::create_directories(home / ".vantle" / "conf.yaml");
             return fs::path();
         },
         kConfig, {}, "it is a directory"},
        {"disk full (file-size limit)",
         [](const fs::path& home) { return existing_conf(home, fs::perms(0700), fs::perms(0600)); }, kConfig,
         {"--fsize=16"}, "File too large"},
        {"invalid YAML",
         [](const fs::path& home) {
             const fs::path conf = existing_conf(home, fs::perms(0700), fs::perms(0600));
             write_text(conf, "token: [\n", fs::perms(0600));
             return conf;
         },
         kConfig, {}, "invalid YAML"},
        {"top level not a map",
         [](const fs::path& home) {
             const fs::path conf = existing_conf(home, fs::perms(0700), fs::perms(0600));
             write_text(conf, "- token\n- api_type\n", fs::perms(0600));
             return conf;
         },
         kConfig, {}, "does not hold a map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        const fs::path kept = c.setup(box.home());
        const std::string before = kept.empty() ? "" : read_text(kept);
        const unsigned mode_before = kept.empty() ? 0 : mode_of(kept);
        std::set<fs::path> entries_before;
        for (const auto& entry : fs::recursive_directory_iterator(box.home())) entries_before.insert(entry.path());
        runner.hand_over(box);

        const RunResult result = runner.run(box, c.args, c.limits);

        faults::expect_clean_failure(result, {"new-token", base64_encode("new-token")});
        EXPECT_NE(result.err.find(c.in_message), std::string::npos) << result.err;
        if (!kept.empty()) {
            EXPECT_EQ(read_text(kept), before);
            EXPECT_EQ(mode_of(kept), mode_before);
        }
        fs::permissions(box.home(), fs::perms(0700));
        if (fs::is_directory(box.home() / ".vantle") && !fs::is_symlink(box.home() / ".vantle"))
            fs::permissions(box.home() / ".vantle", fs::perms(0700));
        std::set<fs::path> entries_after;
        for (const auto& entry : fs::recursive_directory_iterator(box.home())) entries_after.insert(entry.path());
        EXPECT_EQ(entries_after, entries_before) << "nothing is created or left behind";
    }
}

// A configuration kept elsewhere and linked into place stays linked: config writes the file the
// link names, but only a regular file, or nothing yet in a folder the user can write. Anything
// else is refused with one line, the link and what it names left as they were (a link to a
// device must never turn the device into a file holding the token).
struct LinkCase {
    const char* name;
    std::string link_to;  // what <home>/.vantle/conf.yaml holds; {home} stands for the home folder
    // Lays out what the link names, inside <home>.
    std::function<void(const fs::path& home)> setup;
    std::string in_message;  // "" when config writes through the link; {home} as above
    std::string written;     // what the named file holds afterwards, when it is written
};

std::string with_home(std::string text, const fs::path& home) {
    for (size_t at; (at = text.find("{home}")) != std::string::npos;) text.replace(at, 6, home.string());
    return text;
}

// What stands at each path under <home>: its kind and rights, where a link points, a file's text.
std::map<fs::path, std::string> tree(const fs::path& home) {
    std::map<fs::path, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        struct stat st {};
        lstat(entry.path().c_str(), &st);
        std::string seen = std::to_string(st.st_mode) + " " + std::to_string(st.st_rdev);
        if (S_ISLNK(st.st_mode)) seen += " -> " + fs::read_symlink(entry.path()).string();
        if (S_ISREG(st.st_mode)) seen += " " + read_text(entry.path());
        entries[entry.path()] = seen;
    }
    return entries;
}

TEST(FileFaults, ConfigWritesThroughALinkOnlyToARegularFile) {
    const Runner runner;
    if (!runner.unusable().empty()) GTEST_SKIP() << runner.unusable();
    const std::string written = "token: " + base64_encode("new-token") + "\napi_type: gitcode\n";
    const auto dotfiles = [](const fs::path& home) { fs::create_directories(home / "dotfiles"); };
    const auto old_file = [](const fs::path& home) {
        fs::create_directories(home / "dotfiles");
        write_text(home / "dotfiles" / "vantle.yaml", kOld, fs::perms(0644));
    };
    const std::string no_folder =
        "vantle: error: cannot write {home}/.vantle/conf.yaml: it is a symbolic link to {home}/dotfiles/vantle.yaml, "
        "in a folder that does not exist or cannot be written; nothing was changed";
    const std::vector<LinkCase> cases = {
        {"to a regular file elsewhere", "../dotfiles/vantle.yaml", old_file, "", written + "kept: 1\n"},
        {"through a chain of links", "../dotfiles/link", [&](const fs::path& home) {
             old_file(home);
             fs::create_symlink("vantle.yaml", home / "dotfiles" / "link");
         }, "", written + "kept: 1\n"},
        {"to nothing yet, in a folder the user can write", "{home}/dotfiles/vantle.yaml", dotfiles, "", written},
        {"to nothing, in a folder that does not exist", "{home}/dotfiles/vantle.yaml", [](const fs::path&) {},
         no_folder, ""},
        {"to nothing, in a folder the user cannot write", "{home}/dotfiles/vantle.yaml", [&](const fs::path& home) {
             dotfiles(home);
             fs::permissions(home / "dotfiles", fs::perms(0555));
         }, no_folder, ""},
        {"to /dev/null", "/dev/null", [](const fs::path&) {},
         "vantle: error: cannot load {home}/.vantle/conf.yaml: not a regular file", ""},
        {"to a device in a folder the user can write", "../dotfiles/null", [&](const fs::path& home) {
             dotfiles(home);
             // Only root may make a device; a FIFO stands in for it otherwise.
             const fs::path node = home / "dotfiles" / "null";
             if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) mkfifo(node.c_str(), 0600);
         }, "vantle: error: cannot load {home}/.vantle/conf.yaml: not a regular file", ""},
        {"to a FIFO", "../dotfiles/fifo", [&](const fs::path& home) {
             dotfiles(home);
             mkfifo((home / "dotfiles" / "fifo").c_str(), 0600);
         }, "vantle: error: cannot load {home}/.vantle/conf.yaml: not a regular file", ""},
        {"to a folder", "../dotfiles", dotfiles,
         "vantle: error: cannot load {home}/.vantle/conf.yaml: it is a directory, not a file", ""},
        {"to itself", "conf.yaml", [](const fs::path&) {},
         "vantle: error: cannot load {home}/.vantle/conf.yaml: Too many levels of symbolic links", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        const fs::path link = box.home() / ".vantle" / "conf.yaml";
        fs::create_directories(link.parent_path());
        fs::permissions(link.parent_path(), fs::perms(0700));
        c.setup(box.home());
        fs::create_symlink(with_home(c.link_to, box.home()), link);
        runner.hand_over(box);
        const auto before = tree(box.home());

        const RunResult result = runner.run(box, kConfig);

        EXPECT_EQ(fs::read_symlink(link), with_home(c.link_to, box.home())) << "the link stays";
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
        if (c.in_message.empty()) {
            EXPECT_EQ(result.status, 0) << result.err;
            // No keyring answers in the sandbox: the one line says where the token went.
            EXPECT_EQ(result.out + result.err,
                      "vantle: no keyring answered; the gitcode token is stored in " + link.string() + "\n");
            const fs::path named = box.home() / "dotfiles" / "vantle.yaml";
            EXPECT_EQ(read_text(named), c.written);
            EXPECT_EQ(mode_of(named), 0600u);
            continue;
        }
        faults::expect_clean_failure(result, {"new-token", base64_encode("new-token")});
        EXPECT_EQ(result.err, with_home(c.in_message, box.home()) + "\n");
        EXPECT_EQ(tree(box.home()), before) << "nothing changed";
    }
}

// Two `config` runs at once, again and again, while a reader watches the file: it always holds
// one complete version, and its mode stays owner-only.
TEST(FileFaults, ConcurrentConfigRunsLeaveOneCompleteVersion) {
    const Runner runner;
    if (!runner.unusable().empty()) GTEST_SKIP() << runner.unusable();
    Sandbox box;
    const fs::path conf = existing_conf(box.home(), fs::perms(0700), fs::perms(0600));
    runner.hand_over(box);
    const std::vector<std::string> tokens = {"first-token-of-two", "second-token-of-two"};
    std::set<std::string> versions = {kOld};
    for (const auto& token : tokens) versions.insert("token: " + base64_encode(token) + "\napi_type: gitcode\nkept: 1\n");

    std::atomic<bool> done{false};
    std::atomic<int> bad_reads{0};
    std::string bad_example;
    std::thread reader([&] {
        while (!done) {
            const std::string seen = read_text(conf);
            if (!versions.count(seen) && bad_reads++ == 0) bad_example = seen;
        }
    });
    constexpr int kRounds = 200;
    int failed_runs = 0;
    for (int round = 0; round < kRounds; ++round) {
        RunResult results[2];
        std::thread second([&] { results[1] = runner.run(box, {"config", "-token", tokens[1], "-api-type", "gitcode"}); });
        results[0] = runner.run(box, {"config", "-token", tokens[0], "-api-type", "gitcode"});
        second.join();
        // No keyring answers in the sandbox: each run's one line says the token went to the file.
        for (const auto& result : results)
            failed_runs += result.status != 0 || result.err.find("vantle: no keyring answered; ") != 0 ||
                           std::count(result.err.begin(), result.err.end(), '\n') != 1;
        if (mode_of(conf) != 0600) {
            ADD_FAILURE() << "mode " << std::oct << mode_of(conf) << " after round " << round;
            break;
        }
    }
    done = true;
    reader.join();
    EXPECT_EQ(failed_runs, 0);
    EXPECT_EQ(bad_reads, 0) << "for example: " << bad_example;
    EXPECT_TRUE(versions.count(read_text(conf)));
    std::vector<std::string> litter;
    for (const auto& entry : fs::directory_iterator(conf.parent_path()))
        if (entry.path() != conf) litter.push_back(entry.path().filename());
    EXPECT_TRUE(litter.empty()) << litter.front();
}

}  // namespace
