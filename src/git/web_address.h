#pragma once

#include <optional>
#include <string>

// A repository, or an item of one, as named by an address on the service's web host. The web host
// comes from the profile's `html_url` (scheme, host and port); an address elsewhere names nothing.
struct RepositoryName {
    std::string owner;
    std::string repo;
};

// The repository of a git remote's address on `web`'s host: https://host/owner/repo(.git) (http
// too), ssh://[user@]host[:port]/owner/repo(.git) and [user@]host:owner/repo(.git).
std::optional<RepositoryName> repository_of_remote(const std::string& address, const std::string& web);

// An issue or pull request by its web address, https://host/owner/repo/<kind>/N (http too, a
// query, a fragment and a last slash dropped), where `kind` is "issues" or "pulls".
struct ItemAddress {
    RepositoryName repository;
    std::string kind;
    std::string number;
};
std::optional<ItemAddress> item_of_web_address(const std::string& address, const std::string& web);

// Whether `text` is written as a web address (it starts with http:// or https://).
bool looks_like_web_address(const std::string& text);
