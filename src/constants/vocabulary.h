#pragma once

#include <array>

// File names of the configuration.
inline constexpr const char* DOT_VANTLE = ".vantle";
inline constexpr const char* CONF_YAML = "conf.yaml";
// Beside it: the HTTPS services that answered in HTTP/1.1 (see api/protocol_memory.h).
inline constexpr const char* HTTP1_ORIGINS = "http1-origins";
inline constexpr const char* GITEE_CONF_YAML = "gitee-conf.yaml";
inline constexpr const char* GITCODE_CONF_YAML = "gitcode-conf.yaml";

// The only API type text that selects the gitee branch; every other value takes the other one.
inline constexpr const char* GITEE = "gitee";
inline constexpr const char* GITCODE = "gitcode";

// Community organisations.
inline constexpr const char* KESTRUNE = "kestrune";
inline constexpr const char* SRC_KESTRUNE = "src-kestrune";

// The columns of each listing, in order: its table's titles, the names `-c` picks among, and what
// completion offers for `-c`.
inline constexpr std::array REPO_TITLES{"state", "full_name", "url"};
inline constexpr std::array ISSUE_TITLES{"state", "number", "title", "login", "url"};
inline constexpr std::array PULL_REQUEST_TITLES{"state", "mergeable", "title", "url", "head", "base"};
// Every column of a listing that has more than its titles: the titles first, then the columns shown
// only when `-c` names them.
inline constexpr std::array ISSUE_COLUMNS{"state", "number", "title", "login", "url", "repo"};
inline constexpr std::array PULL_REQUEST_COLUMNS{"state", "mergeable", "title", "url", "head", "base", "number", "repo"};
inline constexpr std::array PROJECT_TITLES{"state", "human_name", "full_name", "url"};

// Colours of the listings.
inline constexpr const char* RESET = "\x1b[0m";
inline constexpr const char* RED = "\x1b[0;31m";
inline constexpr const char* GREEN = "\x1b[0;32m";
inline constexpr const char* YELLOW = "\x1b[1;33m";
inline constexpr const char* BLUE = "\x1b[0;34m";
inline constexpr const char* MAGENTA = "\x1b[0;35m";
inline constexpr const char* GRAY = "\x1b[0;90m";
inline constexpr const char* CYAN = "\x1b[0;36m";

struct IssueFilter {
    static constexpr const char* ALL = "all";
    static constexpr const char* ASSIGNED = "assigned";
    static constexpr const char* CREATED = "created";
};

// Where `config -storage` puts the token.
struct TokenStorage {
    static constexpr const char* KEYRING = "keyring";
    static constexpr const char* FILE = "file";
};

struct IssueState {
    static constexpr const char* ALL = "all";
    static constexpr const char* OPEN = "open";
    static constexpr const char* PROGRESSING = "progressing";
    static constexpr const char* CLOSED = "closed";
    static constexpr const char* REJECTED = "rejected";
};

struct PRState {
    static constexpr const char* ALL = "all";
    static constexpr const char* OPEN = "open";
    static constexpr const char* CLOSED = "closed";
    static constexpr const char* MERGED = "merged";
};

struct PRCategory {
    static constexpr const char* ALL = "all";
    static constexpr const char* AUTHOR = "author";
    static constexpr const char* ASSIGNEE = "assignee";
    static constexpr const char* TESTER = "tester";
};

struct Sort {
    static constexpr const char* FULL_NAME = "full_name";
    static constexpr const char* CREATED = "created";
    static constexpr const char* UPDATED = "updated";
    static constexpr const char* PUSHED = "pushed";
    static constexpr const char* PUSHD = "pushd";  // the old spelling of PUSHED, still accepted
    static constexpr const char* DESC = "desc";
    static constexpr const char* ASC = "asc";
};

struct IssuesCommand {
    static constexpr const char* CREATE = "create";
    static constexpr const char* UPDATE = "update";
    static constexpr const char* CLOSE = "close";
    static constexpr const char* OPEN = "open";
    static constexpr const char* GET = "get";
    static constexpr const char* COMMENT = "comment";
    static constexpr const char* VIEW = "view";
};

struct PullsCommand {
    static constexpr const char* CREATE = "create";
    static constexpr const char* UPDATE = "update";
    static constexpr const char* CLOSE = "close";
    static constexpr const char* OPEN = "open";
    static constexpr const char* REVIEW = "review";
    static constexpr const char* TEST = "test";
    static constexpr const char* MERGE = "merge";
    static constexpr const char* GET = "get";
    static constexpr const char* COMMENT = "comment";
    static constexpr const char* DIFF = "diff";
    static constexpr const char* CHECKOUT = "checkout";
    static constexpr const char* VIEW = "view";
    static constexpr const char* PASS = "pass";
    static constexpr const char* RESET = "reset";
};

// The methods of `vantle api`.
struct ApiMethod {
    static constexpr const char* GET = "GET";
    static constexpr const char* POST = "POST";
    static constexpr const char* PATCH = "PATCH";
    static constexpr const char* PUT = "PUT";
    static constexpr const char* DELETE = "DELETE";
};
