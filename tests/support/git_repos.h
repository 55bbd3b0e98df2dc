#pragma once

// Local git repositories for the tests of the commands that run git: bare repositories standing
// for a pull request's head and base, and work trees cloned from them.

#include <filesystem>
#include <string>

// Runs `git <args>` in `dir` through the shell (the words are the test's own), with a fixed
// author; gives its standard output, or throws when it fails.
std::string git_in(const std::filesystem::path& dir, const std::string& args);
// Whether `git <args>` in `dir` succeeds.
bool git_ok(const std::filesystem::path& dir, const std::string& args);

// A bare repository at `path` (created with its folders) whose branch `branch` holds one commit
// adding `file` with `text`; gives the commit.
std::string bare_with_commit(const std::filesystem::path& path, const std::string& branch, const std::string& file,
                             const std::string& text);
// A commit on `branch` of bare repository `bare` changing `file` to `text`, on top of the branch
// (or, with `replace`, on top of its parent: a force-push); gives the new commit.
std::string push_commit(const std::filesystem::path& bare, const std::string& branch, const std::string& file,
                        const std::string& text, bool replace = false);
// A work tree cloned from `bare` at `path`.
void clone_to(const std::filesystem::path& bare, const std::filesystem::path& path);
