#pragma once

#include <filesystem>
#include <string>

#include "conf_store/read_conf_yaml.h"

// A service profile of the user's own: ~/.vantle/gitee-conf.yaml or gitcode-conf.yaml, when there,
// overrides the installed profile of the same name key by key (a top-level value replaces the
// installed one, and in the maps `headers`, `requests` and `api` each entry replaces its own). It
// is read under the rules of conf.yaml: in the trusted folder, owned by the user, a regular file
// of at most 1 MiB.
struct Profile {
    ReadConfYaml conf;
    std::filesystem::path own;  // the user's own profile in use; empty when none
};

// The installed profile `conf_name` with the user's own over it; `own_allowed` false (a folder that
// is not trusted, in a run that needs nothing there) reads the installed one alone.
Profile load_profile(const std::string& conf_name, bool own_allowed);

// `own`'s entries over `installed`'s, maps of maps entry by entry.
Json profile_over(Json installed, const Json& own);
