#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "show/base_show.h"
#include "show/created_at.h"

// `vantle show pr`: pull requests of the user's repositories and of the parents of its forks,
// or of one named repository, newest first.
class PullRequests : public BaseShow {
public:
    PullRequests(const ShowPullRequestOptions& options, Context& ctx);
    void run();

    Items _get_my_create_project(Items repos, const std::string& login) const;
    // The pull requests of `user_repos` that the user created, and of their parents.
    Items _get_all_pr(const std::string& login, Items user_repos) const;
    // A repository given by its full name and its namespace path.
    // The page loop of a repository's pull requests; none for a repository outside the community
    // organisations (namespace path `path`) when -kestrune is given.
    std::optional<PageLoop> _get_and_filter_kestrune_pr(const std::string& full_name, const std::string& path,
                                                        const std::string& login) const;
    // The page loop over one repository's pull requests (`user` for the category parameter).
    PageLoop _get_repo_pr(const std::string& full_name, const std::string& user) const;
    // Runs the repositories' page loops side by side; a refused page is reported on standard
    // error and ends only its own repository's loop, and the run then ends with the refusal's
    // status once the rest is listed. The base filter applies to each.
    Items _gather(const std::vector<PageLoop>& loops) const;
    // The listing goes on past a refusal whose row in the failure table says so (not a rate limit).
    static bool _goes_on_past(const BaseCustomException& refusal);
    Items _filter_kestrune_enterprise_pr(Items pulls) const;
    void _show_pr(const Items& pulls) const;

    using CreatedKey = CreatedAt;
    // created_at, any RFC 3339 time, as its instant.
    static CreatedKey _created_at_key(const std::string& created_at);
    // Newest first; pull requests created at the same instant keep their order.
    static void _sort_pr(Items& pulls);

private:
    std::string category;
    std::string repo_name;  // empty: every repository
    bool kestrune = false;
    std::string state;
    mutable bool refused_ = false;  // a repository was refused: the listing is short
};
