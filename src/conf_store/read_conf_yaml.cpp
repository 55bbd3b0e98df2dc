#include "conf_store/read_conf_yaml.h"

#include <stdexcept>

#include "conf_store/atomic_file.h"
#include "exception.h"
#include "conf_store/regular_file.h"
#include "conf_store/yaml_reader.h"
#include "conf_store/yaml_writer.h"

namespace fs = std::filesystem;

namespace {

std::string kind_of(const Json& value) {
    if (value.is_array()) return "list";
    if (value.is_string()) return "text";
    if (value.is_null()) return "null";
    if (value.is_boolean()) return "boolean";
    return "number";
}

}  // namespace

ReadConfYaml::ReadConfYaml(fs::path config_path) : config_path_(std::move(config_path)), conf_(Json::object()) {
    try {
        if (const auto text = read_regular_file(config_path_, kLargestConfigFile)) conf_ = parse_yaml(*text);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("cannot load " + config_path_.string() + ": " + e.what());
    }
}

ReadConfYaml::ReadConfYaml(fs::path config_path, Json content)
    : config_path_(std::move(config_path)), conf_(std::move(content)) {}

Json ReadConfYaml::get(const std::string& primary_parameter, const std::string& secondary_parameter,
                       const std::string& tertiary_parameter, bool raise_exception) const {
    const Json* result = nullptr;
    const Json* level = &conf_;
    for (const std::string* key : {&primary_parameter, &secondary_parameter, &tertiary_parameter}) {
        if (key != &primary_parameter && key->empty()) continue;
        std::string error;
        if (!level->is_object())
            error = "cannot look up '" + *key + "' in a " + kind_of(*level);
        else if (!level->contains(*key))
            error = "'" + *key + "'";
        if (!error.empty()) {
            if (raise_exception) throw BaseCustomException("read config failed: " + error, FailureKind::configuration);
            return result ? *result : Json("");
        }
        result = &level->at(*key);
        level = result;
    }
    return *result;
}

void ReadConfYaml::write_yaml() const {
    // A file that would be refused is refused before the folder is touched.
    (void)write_target(config_path_);
    create_directories_with_mode(config_path_.parent_path(), 0700);
    // A folder made earlier with wider rights is narrowed too: it holds the token.
    restrict_mode(config_path_.parent_path(), 0700);
    write_file_atomically(config_path_, yaml_text(conf_), 0600);
}
