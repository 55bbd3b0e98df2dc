#pragma once

// End-to-end runs as a table of cases: each row gives the fake service's canned answers, the
// command line, the exact requests the service must receive, and the exact output and status.

#include <map>
#include <string>
#include <vector>

namespace e2e {

// What a run that needs a token and finds none writes: the configuration store's message, then the
// two ways to give one.
inline const std::string kNoToken =
    "Abnormal exit, error: read config failed: 'token'\n"
    "vantle: no token is stored yet; store one with: vantle config -token - -api-type gitee (or -api-type gitcode),"
    " or give one in VANTLE_TOKEN with VANTLE_API_TYPE\n";

// The line `config` leaves when no keyring answers (a sandbox's run has no session bus) and the
// token goes to the file; "{home}" stands for the sandbox's home.
inline std::string stored_in_file(const std::string& api_type) {
    return "vantle: no keyring answered; the " + api_type + " token is stored in {home}/.vantle/conf.yaml\n";
}

// A token of the form the gitee API type accepts; every case stores it.
inline const std::string kToken = "0123456789abcdef0123456789abcdef";
inline const std::string kQuery = "?access_token=" + kToken;

// One canned answer of the fake service.
struct Answer {
    std::string method;
    std::string target;  // a path with its query (matched exactly), or a bare path matching any query
    std::string body;
    int status = 200;
    std::map<std::string, std::string> headers = {};  // extra response headers
};

// One request the service must receive.
struct Request {
    std::string method;
    std::string target;     // path and query exactly as received
    std::string body = "";  // exactly as received; "" with no body
};

// A GET without a body at each target, in order.
std::vector<Request> gets(const std::vector<std::string>& targets);

struct Case {
    std::string name;
    std::string api_type;  // stored beside the token; "" = none stored
    std::vector<Answer> answers;
    std::vector<std::string> args;
    std::vector<Request> requests;  // every request, in order
    std::string out;
    std::string err;  // "{port}" stands for the fake service's port; "*" checks nothing
    int status;
    std::string stdin_text = "";  // standard input, from a pipe; "" reads /dev/null
};

// Runs each case against a fresh fake service and sandbox holding kToken.
void run_cases(const std::vector<Case>& cases);

// A case whose run gets further environment entries ("NAME=value"); with `stored` false no token
// and no configuration file are stored.
struct EnvironmentCase {
    std::vector<std::string> env;
    bool stored;
    Case run;
};
void run_environment_cases(const std::vector<EnvironmentCase>& cases);

// `text` with every `from` replaced by `to` (placeholders such as "{port}" in expected output).
std::string replace_all(std::string text, const std::string& from, const std::string& to);

}  // namespace e2e
