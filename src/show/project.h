#pragma once

#include <string>

#include "show/base_show.h"

// `vantle show proj`: the current user's repositories, as the service sorts them.
class Project : public BaseShow {
public:
    Project(const ShowProjectOptions& options, Context& ctx);
    void run();

    Items _get_user_repos() const;
    Items _get_my_project() const;
    void _show_project(const Items& repos) const;

private:
    bool create = false;
    std::string sort;
    std::string direction;
};
