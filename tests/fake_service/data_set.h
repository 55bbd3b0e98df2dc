#pragma once

// The generated, deterministic content of the standalone fake service: one user, two community
// organisations with a few hundred repositories each, the user's projects, issues and pull
// requests. Records follow the shapes of the real services' v5 API.

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

inline constexpr const char* kLogin = "ann";

// A record with the sort keys the service orders by (seconds since the epoch).
struct Dated {
    Json record;
    long long created = 0;
    long long updated = 0;
};

struct DataSet {
    Json user;
    std::map<std::string, std::vector<Json>> org_repos;  // organisation path -> repositories
    std::vector<Dated> user_repos;                       // own projects, forks, collaborations
    std::vector<Dated> issues;
    std::map<std::string, std::vector<Dated>> pulls;     // repository full name -> pull requests
    std::map<std::string, Json> repos_by_name;           // every repository, by full name
    // "owner/repo/issues/I8" or "owner/repo/pulls/3" -> its comments, oldest first
    std::map<std::string, std::vector<Json>> comments;

    int next_issue = 0;  // seeds the numbers of created issues
    long long next_comment = 30000000;  // the id of the next comment written
    int comments_per_item = 3;  // the comments of each issue and pull request (--comments)
};

// `forks`: how many forks the user has; more than the 7 of the data set are forks of further
// src-kestrune repositories. `forks_only`: the user's repository list holds the forks and nothing
// else (no projects of the user's own, no repositories of others).
DataSet make_data_set(int forks = 7, bool forks_only = false);

// "2024-05-01T10:20:30+08:00": `seconds` since the epoch shown at the UTC offset `offset_minutes`.
std::string timestamp(long long seconds, int offset_minutes = 480);

// A repository map as the services send it.
Json repository(const std::string& owner, const std::string& name, bool is_public, long long seconds);

// An issue number in the services' text form, such as "I9XK2Q".
std::string issue_number(int seed);

Json user_map(const std::string& login);

// The `count` comments of an item, oldest first, with ids from `seed` on.
std::vector<Json> item_comments(int count, long long seed);
