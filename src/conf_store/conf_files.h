#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "conf_store/environment.h"
#include "conf_store/read_conf_yaml.h"

// Where the configuration files lie, and the two that start-up loads.

// The directory the service profiles are installed in: <executable dir>/../share/vantle.
std::filesystem::path package_dir();

ReadConfYaml get_conf(const std::string& conf_name);
// The user's folder: <home>/.vantle.
std::filesystem::path user_folder();
ReadConfYaml get_user_conf();
// (user configuration, service profile selected by the API type: the environment's, else the stored one)
std::pair<ReadConfYaml, ReadConfYaml> init_user_conf(const EnvironmentSettings& environment);
