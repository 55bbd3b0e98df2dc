#pragma once

#include <exception>
#include <filesystem>
#include <string>

#include "conf_store/environment.h"
#include "conf_store/read_conf_yaml.h"

// Where the configuration files lie, and the two that start-up loads.

// The directory the service profiles are installed in: <executable dir>/../share/vantle.
std::filesystem::path package_dir();

ReadConfYaml get_conf(const std::string& conf_name);
// The user's folder: <home>/.vantle.
std::filesystem::path user_folder();
ReadConfYaml get_user_conf();

// The user configuration of a run. A run whose token and API type both come from the environment
// needs nothing of the user's folder: when the folder is not trusted, it gets an empty
// configuration and `untrusted` holds why, so that nothing there is read or written; every other
// run is refused as get_user_conf refuses it.
struct UserConf {
    ReadConfYaml conf;
    std::exception_ptr untrusted;
};
UserConf load_user_conf(const EnvironmentSettings& environment);
