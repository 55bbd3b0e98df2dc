/*
 * Builds git repositories by running the git command line through the shell. Each bare repository
 * made by bare_with_commit has a scratch work tree beside it, where push_commit writes, commits
 * and pushes; the scratch tree stays in place between calls, so its HEAD carries the history
 * forward. push_commit therefore works only on repositories that bare_with_commit has set up.
 */
#include "git_repos.h"

#include <array>
#include <cstdio>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Keeps the machine's system and user git settings out of the runs. The trailing space separates
// these assignments from the git command that run appends.
const std::string kIdentity =
    "GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@t GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@t GIT_CONFIG_NOSYSTEM=1 "
    "GIT_CONFIG_GLOBAL=/dev/null ";

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Appends standard output to `out` and drops standard error. The result is the wait status from
// pclose, not the exit code (exit 1 arrives as 256), so callers compare it only with 0.
int run(const fs::path& dir, const std::string& args, std::string& out) {
    const std::string command = kIdentity + "git -C " + quoted(dir.string()) + " " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    std::array<char, 4096> buffer{};
    for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
    return pclose(pipe);
}

// A scratch clone of `bare` at its branch, for making a commit and pushing it.
fs::path scratch(const fs::path& bare) { return bare.parent_path() / (bare.filename().string() + ".scratch"); }

}  // namespace

std::string git_in(const fs::path& dir, const std::string& args) {
    std::string out;
    if (run(dir, args, out) != 0) throw std::runtime_error("git " + args + " failed in " + dir.string());
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool git_ok(const fs::path& dir, const std::string& args) {
    std::string out;
    return run(dir, args, out) == 0;
}

std::string bare_with_commit(const fs::path& path, const std::string& branch, const std::string& file,
                             const std::string& text) {
    fs::create_directories(path);
    git_in(path, "init --quiet --bare -b " + branch);
    const fs::path work = scratch(path);
    fs::create_directories(work);
    git_in(work, "init --quiet -b " + branch);
    git_in(work, "remote add origin " + quoted(path.string()));
    return push_commit(path, branch, file, text);
}

std::string push_commit(const fs::path& bare, const std::string& branch, const std::string& file,
                        const std::string& text, bool replace) {
    const fs::path work = scratch(bare);
    // Needs a commit before the current one: on a branch with a single commit HEAD^ does not exist
    // and git_in throws.
    if (replace) git_in(work, "reset --quiet --hard HEAD^");
    FILE* out = fopen((work / file).c_str(), "w");
    fputs(text.c_str(), out);
    fclose(out);
    git_in(work, "add " + quoted(file));
    // The text doubles as the message, so git refuses an empty text, and also one that leaves the
    // file unchanged; both throw.
    git_in(work, "commit --quiet -m " + quoted(text));
    // After a reset the old tip is no longer an ancestor of HEAD, and a push without --force would
    // be rejected.
    git_in(work, "push --quiet --force origin HEAD:refs/heads/" + branch);
    return git_in(work, "rev-parse HEAD");
}

void clone_to(const fs::path& bare, const fs::path& path) {
    git_in(bare.parent_path(), "clone --quiet " + quoted(bare.string()) + " " + quoted(path.string()));
}
