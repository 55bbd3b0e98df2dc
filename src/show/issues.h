#pragma once

#include <string>

#include "show/base_show.h"

// `vantle show issue`: the issues assigned to and created by the current user, the two passes
// joined into one list in the order asked for (joined_issues).
class Issues : public BaseShow {
public:
    Issues(const ShowIssuesOptions& options, Context& ctx);
    void run();

    Items _get_issues() const;
    // The page loop of the pass for the filter word `filter_word`; `tail` holds state, sort and
    // direction. The assigned and the created pass run side by side.
    PageLoop _get_issues_by_filter(const std::string& tail, const std::string& filter_word) const;
    Items _filter_kestrune_enterprise_issue(Items issues, const std::string& login) const;
    void _show_issues(const Items& issues) const;

private:
    bool _is_kestrune_issue(const Items::Item& issue, const std::string& login) const;

    std::string filter;
    std::string sort;
    std::string direction;
    bool kestrune = false;
    std::string state;
};
