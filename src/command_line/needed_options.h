#pragma once

#include <string>
#include <vector>

// The options that some words of a command's -cmd cannot do without: the values of their request's
// address, and those the service refuses the request without. The parser checks them once the
// command line is read, before anything is sent, and -cmd's help names them.
struct NeededOptions {
    std::vector<std::string> words;    // words of -cmd
    std::vector<std::string> options;  // the options each of those words needs, by name
};

// The option whose word chooses what the command does.
inline constexpr const char* kCommandWordOption = "-cmd";

// `what`, then per group of words the options they need: "issue command: get needs -user, -repo
// and -number; ...".
std::string needs_help(const std::string& what, const std::vector<NeededOptions>& needs);

// The options `word` needs, in their order; none for a word of no group.
std::vector<std::string> needed_by(const std::vector<NeededOptions>& needs, const std::string& word);
