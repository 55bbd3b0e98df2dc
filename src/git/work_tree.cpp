/*
 * Asks git about the current repository and picks the remote to work with. A missing git is turned
 * into no answer, which the queries report as false or as an empty list.
 */
#include "git/work_tree.h"

#include <algorithm>

#include "exception.h"
#include "git/git_process.h"

namespace {

// `git` when it can be run at all; no answer when it is missing.
std::optional<GitRun> git_if_present(const std::vector<std::string>& args) {
    try {
        return run_git(args);
    } catch (const BaseCustomException&) {
        return std::nullopt;
    }
}

}  // namespace

bool inside_work_tree() {
    const auto run = git_if_present({"rev-parse", "--is-inside-work-tree"});
    // In a bare repository or inside .git the command succeeds but prints false, so the text is
    // compared too.
    return run && run->ok() && run->out == "true\n";
}

std::vector<Remote> remotes() {
    // -z: "key\nvalue\0" for each entry, whatever a value holds.
    const auto run = git_if_present({"config", "--local", "-z", "--get-regexp", "^remote\\..*\\.url$"});
    std::vector<Remote> found;
    if (!run || !run->ok()) return found;
    size_t start = 0;
    while (start < run->out.size()) {
        const size_t end = std::min(run->out.find('\0', start), run->out.size());
        const std::string entry = run->out.substr(start, end - start);
        start = end + 1;
        const size_t line = entry.find('\n');
        if (line == std::string::npos) continue;
        const std::string key = entry.substr(0, line);
        // "remote.origin.url" has 17 characters: 6 from position 7 give "origin".
        const std::string name = key.substr(7, key.size() - 7 - 4);  // between "remote." and ".url"
        // A remote with several urls has an entry for each; the first one stays.
        const bool seen = std::any_of(found.begin(), found.end(), [&](const Remote& r) { return r.name == name; });
        if (!seen) found.push_back(Remote{name, entry.substr(line + 1)});
    }
    return found;
}

std::optional<Remote> chosen_remote(const std::vector<Remote>& remotes) {
    // Names lead the outer loop, so upstream wins wherever it is listed.
    for (const char* name : {"upstream", "origin"})
        for (const Remote& remote : remotes)
            if (remote.name == name) return remote;
    if (remotes.size() == 1) return remotes.front();
    return std::nullopt;
}
