/*
 * Loads the installed profile first, so a missing one throws whether or not the user has a file of
 * their own, and lays the user's file over it only after the path has passed its trust check.
 */
#include "conf_store/own_profile.h"

#include <stdexcept>

#include "conf_store/conf_files.h"
#include "conf_store/trusted_folder.h"

namespace fs = std::filesystem;

Json profile_over(Json installed, const Json& own) {
    if (!installed.is_object()) return own;
    for (const auto& [key, value] : own.items()) {
        Json& mine = installed[key];
        // Merging goes one level deep: installed `api: {a: 1, b: 2}` under own `api: {b: 3}` gives
        // `{a: 1, b: 3}`, but a map inside `api` is replaced whole.
        if (mine.is_object() && value.is_object()) {
            for (const auto& [entry, setting] : value.items()) mine[entry] = setting;
        } else {
            mine = value;
        }
    }
    return installed;
}

Profile load_profile(const std::string& conf_name, bool own_allowed) {
    ReadConfYaml installed = get_conf(conf_name);
    if (!own_allowed) return {std::move(installed), {}};
    const fs::path path = user_folder() / conf_name;
    check_trusted(path);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return {std::move(installed), {}};
    const ReadConfYaml own(path);
    if (!own.conf().is_object())
        throw std::runtime_error("cannot load " + path.string() + ": its top level is not a map of profile keys");
    return {ReadConfYaml(installed.config_path(), profile_over(std::move(installed.conf()), own.conf())), path};
}
