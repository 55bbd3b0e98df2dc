#pragma once

#include <string>
#include <vector>

#include "command_options.h"
#include "context.h"
#include "git/git_process.h"

// `vantle pull -cmd checkout`: fetches the pull request's head into a local branch (pr-<number>,
// or -branch) and switches to it. It moves only a branch it made for this pull request, which it
// marks as its own in the repository's git configuration (branch.<name>.vantle-pull) with the head
// it last set (branch.<name>.vantle-head): its branch is fast-forwarded, and after a force-push
// reset only while it holds nothing but that head.
class PullCheckout {
public:
    PullCheckout(const PullOptions& options, Context& ctx);
    void run();

private:
    // Where the head is fetched from: the head repository, else the base repository's ref of the
    // pull request; with the environment that gives git the token there.
    struct Source {
        std::string address;
        std::string ref;
        std::vector<std::string> env;
    };
    Source _source(const Json& pull) const;
    std::string _fetch(const Source& source) const;
    void _new_branch(const std::string& head) const;
    void _move_own_branch(const std::string& tip, const std::string& head) const;
    void _switch_to_branch() const;
    // Runs git; a refusal ends the command with git's own message.
    GitRun _git(const std::vector<std::string>& args, const std::string& doing,
                const std::vector<std::string>& env = {}) const;
    std::string _config(const std::string& name) const;
    void _set_config(const std::string& name, const std::string& value) const;

    Context& ctx_;
    PullOptions options_;
    std::string branch_;
    std::string mark_;  // this pull request as the branch's mark records it
};
