#pragma once

#include <string>

#include "show/base_show.h"

// `vantle show proj`: the current user's repositories, as the service sorts them.
class Project : public BaseShow {
public:
    Project(const Json& kwargs, Context& ctx);
    void run();

    Json _get_user_repos() const;
    Json _get_my_project() const;
    void _show_project(const Json& repos) const;

private:
    bool create = false;
    std::string sort;
    std::string direction;
};
