#pragma once

#include <filesystem>
#include <string>

#include "conf_store/read_conf_yaml.h"

// Where the configuration files lie, and the two that start-up loads.

// The directory the service profiles are installed in: <executable dir>/../share/vantle.
std::filesystem::path package_dir();

ReadConfYaml get_conf(const std::string& conf_name);
// The user's folder: <home>/.vantle.
std::filesystem::path user_folder();
ReadConfYaml get_user_conf();
