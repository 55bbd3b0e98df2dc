/*
 * Finds the installed profiles and the user's configuration and loads them as ReadConfYaml.
 * Profiles are located from the running executable, the user's file from the home directory. The
 * user's file goes through check_trusted before it is read.
 */
#include "conf_store/conf_files.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "constants/vocabulary.h"
#include "conf_store/trusted_folder.h"
#include "exception.h"

namespace fs = std::filesystem;

// The link /proc/self/exe is resolved first, so starting the program through a symbolic link
// changes nothing: /opt/v/bin/vantle gives /opt/v/share/vantle.
fs::path package_dir() {
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec) throw std::runtime_error("cannot find the program's own location: " + ec.message());
    return fs::absolute(exe.parent_path() / ".." / "share" / "vantle").lexically_normal();
}

ReadConfYaml get_conf(const std::string& conf_name) {
    const fs::path path = package_dir() / conf_name;
    std::error_code ec;
    if (!fs::exists(path, ec))
        throw BaseCustomException("read config failed, config file " + path.string() + " not exists",
                                  FailureKind::configuration);
    return ReadConfYaml(path);
}

namespace {
fs::path home_dir() {
    // An empty HOME counts as unset; the user database is asked next.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    throw std::runtime_error("cannot find the home directory");
}
}  // namespace

fs::path user_folder() { return home_dir() / DOT_VANTLE; }

ReadConfYaml get_user_conf() {
    const fs::path path = user_folder() / CONF_YAML;
    check_trusted(path);
    return ReadConfYaml(path);
}

UserConf load_user_conf(const EnvironmentSettings& environment) {
    const fs::path path = user_folder() / CONF_YAML;
    // With either value missing the file is needed, so a failed trust check throws from here.
    if (environment.token.empty() || environment.api_type.empty()) return {get_user_conf(), nullptr};
    try {
        check_trusted(path);
    } catch (const std::exception&) {
        // Built from an empty object instead of the file's text, but still carrying the path.
        return {ReadConfYaml(path, Json::object()), std::current_exception()};
    }
    return {ReadConfYaml(path), nullptr};
}
