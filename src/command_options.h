#pragma once

#include <optional>
#include <string>
#include <vector>

// The options of each command, one field per option. The grammar tables (command_line/grammar.cpp)
// bind every option to its field, so an option's name is written once, there, and a field that is
// misspelt in a table or a command does not compile. A flag is false when not given; a value option
// with a default always holds text; one without a default is absent (nullopt) when not given.
using OptionText = std::optional<std::string>;

struct ConfigOptions {
    OptionText token;     // not given: switch to the stored token of -api-type
    OptionText api_type;  // not given: the stored API type stands
    OptionText storage;   // "keyring" or "file"; not given: the keyring when one answers
};

// Every listing's output mode, column list and most items (-limit, a positive integer).
struct ListingOptions {
    bool pretty = false;
    bool json = false;
    std::string columns;
    OptionText limit;
};

struct ShowProjectOptions : ListingOptions {
    bool create = false;
    std::string sort;
    std::string direction;
};

struct ShowIssuesOptions : ListingOptions {
    bool kestrune = false;
    std::string filter;
    std::string sort;
    std::string direction;
    std::string state;
};

struct ShowPullRequestOptions : ListingOptions {
    bool kestrune = false;
    OptionText repo_name;
    std::string category;
    std::string state;
};

struct ShowReposOptions : ListingOptions {
    std::string owner;
};

// Every management command prints the service's answer with -show.
struct ManagerOptions {
    bool show = false;
};

// How `-cmd view` shows an item: as one JSON object (-j), or in the browser (-web).
struct ViewOptions {
    bool json = false;
    bool web = false;
};

struct ForkOptions : ManagerOptions {
    OptionText user;
    OptionText repo;
    OptionText org;
    OptionText name;
    OptionText path;
};

struct IssueOptions : ManagerOptions, ViewOptions {
    OptionText cmd;
    OptionText user;
    OptionText repo;
    OptionText title;
    OptionText number;
    OptionText body;
};

struct PullOptions : ManagerOptions, ViewOptions {
    OptionText cmd;
    OptionText user;
    OptionText repo;
    OptionText title;
    OptionText head;
    OptionText base;
    OptionText number;
    OptionText state;
    OptionText body;
    OptionText branch;       // checkout: the local branch; not given: pr-<number>
    bool name_only = false;  // diff: the paths alone
};

// `vantle api PATH`: one request to any endpoint below the API's address.
struct ApiOptions {
    OptionText path;
    std::string method;
    std::vector<std::string> fields;  // key=value, in the order given
    bool paginate = false;
    bool pretty = false;
};
