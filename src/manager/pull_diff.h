#pragma once

#include "command_options.h"
#include "context.h"

// `vantle pull -cmd diff`: the pull request's changed files, every page, as one unified diff (the
// paths alone with -name-only); coloured and through the pager on a terminal, plain otherwise.
class PullDiff {
public:
    PullDiff(const PullOptions& options, Context& ctx);
    void run();

private:
    std::vector<Json> _files();

    Context& ctx_;
    PullOptions options_;
};
