/*
 * Builds the table that maps a template's name to a path whose {} placeholders are filled from
 * left to right. Paths start with a slash, and a template with a single {} after /repos can take
 * owner and repository as one value, such as "kestrune/alpha".
 */
#pragma once

// The URL templates of a service profile as the tests write it: every address the commands build.

#include <nlohmann/json.hpp>

inline nlohmann::ordered_json url_templates() {
    // Every entry is a pair that starts with a string, so the library makes an object, not an
    // array; ordered_json keeps the entries as listed.
    return nlohmann::ordered_json{
        {"user", "/user"},
        {"user_repos", "/user/repos"},
        {"user_issues", "/user/issues"},
        {"orgs_repos", "/orgs/{}/repos"},
        {"repos_pulls", "/repos/{}/pulls"},
        {"user_repo_forks", "/repos/{}/{}/forks"},
        {"repos_user_issues", "/repos/{}/issues"},
        {"user_issues_number", "/repos/{}/issues/{}"},
        {"user_repo_issues_number", "/repos/{}/{}/issues/{}"},
        {"user_repo_issues_comments", "/repos/{}/{}/issues/{}/comments"},
        {"user_repo_pulls", "/repos/{}/{}/pulls"},
        {"user_repo_pulls_number", "/repos/{}/{}/pulls/{}"},
        {"user_repo_pulls_comments", "/repos/{}/{}/pulls/{}/comments"},
        {"user_repo_pulls_files", "/repos/{}/{}/pulls/{}/files"},
        {"user_repo_pulls_review", "/repos/{}/{}/pulls/{}/review"},
        {"user_repo_pulls_assignees", "/repos/{}/{}/pulls/{}/assignees"},
        {"user_repo_pulls_test", "/repos/{}/{}/pulls/{}/test"},
        {"user_repo_pulls_testers", "/repos/{}/{}/pulls/{}/testers"},
        {"user_repo_pulls_merge", "/repos/{}/{}/pulls/{}/merge"},
    };
}
