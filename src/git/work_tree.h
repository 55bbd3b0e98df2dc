#pragma once

#include <optional>
#include <string>
#include <vector>

// The git work tree the program runs in, as git itself reports it.
struct Remote {
    std::string name;
    std::string address;  // its first url
};

// Whether the current folder is inside a git work tree; false when git is missing.
bool inside_work_tree();

// The remotes of the current repository, in the order of its configuration; none outside one or
// when git is missing.
std::vector<Remote> remotes();

// The remote a repository is taken from: `upstream`, else `origin`, else the only one.
std::optional<Remote> chosen_remote(const std::vector<Remote>& remotes);
