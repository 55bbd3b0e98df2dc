#pragma once

#include <filesystem>
#include <string>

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
