#pragma once

#include <string>

#include "conf_store/account.h"
#include "conf_store/read_conf_yaml.h"

// The settings every listing and management command reads when it is built, read in one place.
// The order of the reads decides which missing key is reported: api_url, html_url, headers,
// retry_times, per_page, then the token (whose presence alone is checked here: a token that cannot
// be used ends the command where it is first needed).
struct CommandSettings {
    CommandSettings(const ReadConfYaml& conf, const Account& account);

    std::string api_url;
    long long per_page = 0;
    // Requests under way at once: the profile's requests/parallel, 4 when it has none, each on a
    // connection of its own; over HTTP/2, on one connection, at most kMostStreams, fewer when the
    // profile's requests/streams says so (libcurl keeps to the service's
    // SETTINGS_MAX_CONCURRENT_STREAMS on each connection, and opens another for the rest). Read when asked for, by the commands that send requests
    // side by side.
    static constexpr long long kMostStreams = 100;
    long long parallel() const;
    long long streams() const;

private:
    Json requests_;
};
