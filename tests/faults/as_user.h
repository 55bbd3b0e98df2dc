#pragma once

// Running the program as a user whom file modes bind: the tests run as root, so the program is
// started as nobody, its home handed over first; and the small file helpers such tests share.

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sandbox.h"

namespace faults {

namespace fs = std::filesystem;

inline std::string find_tool(const std::string& name) {
    std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    for (std::string dir; std::getline(path, dir, ':');)
        if (access((fs::path(dir) / name).c_str(), X_OK) == 0) return (fs::path(dir) / name).string();
    return "";
}

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_text(const fs::path& path, const std::string& text, fs::perms mode) {
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, mode);
}

inline unsigned mode_of(const fs::path& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Hands the home folder and all in it to `uid`/`gid`, links included.
inline void give_away(const fs::path& home, uid_t uid, gid_t gid) {
    ASSERT_EQ(lchown(home.c_str(), uid, gid), 0) << home;
    for (const auto& entry : fs::recursive_directory_iterator(home))
        ASSERT_EQ(lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
}

// How the program is started: as nobody when the tests run as root, else as the user itself,
// whom file modes already bind.
class Runner {
public:
    Runner() {
        if (geteuid() != 0) return;
        const passwd* nobody = getpwnam("nobody");
        const group* nogroup = getgrnam("nogroup");
        if (nobody == nullptr) nogroup = nullptr;
        setpriv_ = find_tool("setpriv");
        if (nobody == nullptr || setpriv_.empty()) {
            unusable_ = "needs the user nobody and setpriv to drop root's rights";
            return;
        }
        uid_ = nobody->pw_uid;
        gid_ = nogroup != nullptr ? nogroup->gr_gid : nobody->pw_gid;
    }

    const std::string& unusable() const { return unusable_; }

    // Prepares the sandbox for the user: the folders on the way are searchable, home is theirs.
    void hand_over(Sandbox& box) const {
        if (setpriv_.empty()) return;
        fs::permissions(box.home().parent_path(), fs::perms(0755));
        give_away(box.home(), uid_, gid_);
    }

    RunResult run(const Sandbox& box, const std::vector<std::string>& args, const std::vector<std::string>& limits = {}) const {
        std::vector<std::string> wrapper;
        if (!setpriv_.empty())
            wrapper = {setpriv_, "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_), "--clear-groups"};
        if (!limits.empty()) {
            wrapper.push_back(find_tool("prlimit"));
            wrapper.insert(wrapper.end(), limits.begin(), limits.end());
        }
        if (wrapper.empty()) return box.run(args);
        return box.run_wrapped(wrapper, args);
    }

    // As run, with `through` (a tool and its options, an absolute path first) started between the
    // change of user and the program.
    RunResult run_through(const Sandbox& box, const std::vector<std::string>& through,
                          const std::vector<std::string>& args) const {
        std::vector<std::string> wrapper;
        if (!setpriv_.empty())
            wrapper = {setpriv_, "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_), "--clear-groups"};
        wrapper.insert(wrapper.end(), through.begin(), through.end());
        return box.run_wrapped(wrapper, args);
    }

    // The name of the user the program runs as.
    std::string user_name() const {
        const passwd* pw = getpwuid(setpriv_.empty() ? geteuid() : uid_);
        return pw != nullptr ? pw->pw_name : std::to_string(setpriv_.empty() ? geteuid() : uid_);
    }

private:
    std::string setpriv_;
    std::string unusable_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

}  // namespace faults
