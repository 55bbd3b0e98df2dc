#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "conf_store/environment.h"
#include "json/json_text.h"
#include "conf_store/yaml_reader.h"

// One YAML configuration file held in memory as plain data (maps keep their file order).
class ReadConfYaml {
public:
    // Loads the file when it exists; an absent file or an empty document gives the empty map.
    explicit ReadConfYaml(std::filesystem::path config_path);
    // A store with the given content and no load (tests, in-memory profiles).
    ReadConfYaml(std::filesystem::path config_path, Json content);

    // Lookup with one to three keys; an empty second or third key is skipped.
    // raise_exception: a failed step throws "read config failed: '<key>'"; otherwise the value
    // reached before the failure (the empty text when the first key failed) is returned.
    Json get(const std::string& primary_parameter, const std::string& secondary_parameter = "",
             const std::string& tertiary_parameter = "", bool raise_exception = true) const;

    // Saves the map atomically, creating the directory (0700) and the file (0600).
    void write_yaml() const;

    const std::filesystem::path& config_path() const { return config_path_; }
    Json& conf() { return conf_; }
    const Json& conf() const { return conf_; }

private:
    std::filesystem::path config_path_;
    Json conf_;
};

// YAML text of plain data in block style, keys in stored order, text quoted only where needed.
std::string yaml_text(const Json& value);

// The directory the service profiles are installed in: <executable dir>/../share/vantle.
std::filesystem::path package_dir();

ReadConfYaml get_conf(const std::string& conf_name);
ReadConfYaml get_user_conf();
// (user configuration, service profile selected by the API type: the environment's, else the stored one)
std::pair<ReadConfYaml, ReadConfYaml> init_user_conf(const EnvironmentSettings& environment);

// Typed reads of looked-up settings; a value of the wrong kind is a diagnostic (std::runtime_error).
std::string conf_text(const Json& value, const std::string& key);
long long conf_int(const Json& value, const std::string& key);
double conf_number(const Json& value, const std::string& key);
