#pragma once

#include <string>

#include "show/base_show.h"

// `vantle show repo`: the repositories of one community organisation.
class Repos : public BaseShow {
public:
    Repos(const ShowReposOptions& options, Context& ctx);
    void run();

    Items _get_orgs_repos() const;
    void _show_orgs_repos(const Items& repos) const;

private:
    std::string owner;
};
