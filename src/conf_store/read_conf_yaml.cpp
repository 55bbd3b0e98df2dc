/*
 * Turns YAML configuration into in-memory data and back, and picks which files a run uses. Loading
 * goes through the bounded file reader and the parser; saving goes through the emit functions,
 * which call each other recursively and append to one string, and then through an atomic write.
 * The service profile is found relative to the executable, the user's file under the home
 * directory. Lookups return plain values, which the typed readers at the end convert or refuse.
 */
#include "conf_store/read_conf_yaml.h"

#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

#include "constants/config.h"
#include "conf_store/atomic_file.h"
#include "exception.h"
#include "conf_store/regular_file.h"
#include "conf_store/yaml_reader.h"
#include "conf_store/yaml_scalar.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------- writing

namespace {

// Empty maps and lists do not count as blocks: block style has no form for them, so the emitters
// write them inline as {} or [].
bool is_block(const Json& value) { return (value.is_object() || value.is_array()) && !value.empty(); }

// A key may stand before its colon only up to 1024 characters; a longer one is written in the
// explicit form "? key", with its value after ": " on the next line.
constexpr size_t kLongestImplicitKey = 1000;

void emit(const Json& value, int indent, std::string& out);

void emit_explicit_entry(const std::string& key, const Json& item, int indent, std::string& out) {
    const std::string pad(static_cast<size_t>(indent), ' ');
    out += pad + "? " + key + "\n" + pad + ": ";
    if (is_block(item)) {
        // The first line of the value sits right after the colon, the rest below it.
        std::string nested;
        // The nested text is indented two columns deeper, then loses the indent of its first line
        // because ": " already fills those columns. At indent 0, {a: 1, b: 2} comes back as "  a:
        // 1\n  b: 2\n", and dropping two characters gives ": a: 1" with "  b: 2" aligned below it.
        emit(item, indent + 2, nested);
        out += nested.substr(static_cast<size_t>(indent) + 2);
    } else {
        out += (item.is_object() ? std::string("{}") : item.is_array() ? std::string("[]") : scalar(item)) + '\n';
    }
}

void emit_map(const Json& map, int indent, std::string& out) {
    const std::string pad(static_cast<size_t>(indent), ' ');
    for (const auto& [key, item] : map.items()) {
        const std::string written_key = text_scalar(key);
        // The length is taken from the key as written, so quotes and escapes count too, and in
        // bytes, which are never fewer than the characters.
        if (written_key.size() > kLongestImplicitKey) {
            emit_explicit_entry(written_key, item, indent, out);
            continue;
        }
        out += pad + written_key + ":";
        if (is_block(item)) {
            out += '\n';
            // A list may start in the same column as its key, since the dash marks it as the
            // value; a map must go deeper, or its keys would read as siblings of this one.
            emit(item, item.is_object() ? indent + 2 : indent, out);
        } else {
            out += ' ' + (item.is_object() ? std::string("{}") : item.is_array() ? std::string("[]") : scalar(item)) + '\n';
        }
    }
}

void emit_list(const Json& list, int indent, std::string& out) {
    const std::string pad(static_cast<size_t>(indent), ' ');
    for (const auto& item : list) {
        if (is_block(item)) {
            // The first line of a nested block sits right after the dash.
            std::string nested;
            // "- " takes the two columns cut from the first line, so the later lines of the nested
            // block line up with it.
            emit(item, indent + 2, nested);
            out += pad + "- " + nested.substr(static_cast<size_t>(indent) + 2);
        } else {
            out += pad + "- " + (item.is_object() ? std::string("{}") : item.is_array() ? std::string("[]") : scalar(item)) + '\n';
        }
    }
}

// The last branch serves a document that is a single scalar or an empty container; the map and
// list emitters come here only with non-empty blocks.
void emit(const Json& value, int indent, std::string& out) {
    if (value.is_object() && !value.empty()) emit_map(value, indent, out);
    else if (value.is_array() && !value.empty()) emit_list(value, indent, out);
    else out += std::string(static_cast<size_t>(indent), ' ') +
                (value.is_object() ? std::string("{}") : value.is_array() ? std::string("[]") : scalar(value)) + '\n';
}

}  // namespace

std::string yaml_text(const Json& value) {
    std::string out;
    emit(value, 0, out);
    return out;
}

// ---------------------------------------------------------------- the store

namespace {

// Has no word for a map, because the lookup asks only about values that are not one; a map would
// come out as "number".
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
        // When nothing stands at the path, conf_ keeps the empty map from the initializer list.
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
        // Skipping a key does not end the walk: get("a", "", "c") reads c directly inside a. The
        // first key is looked up even when it is empty.
        if (key != &primary_parameter && key->empty()) continue;
        std::string error;
        if (!level->is_object())
            error = "cannot look up '" + *key + "' in a " + kind_of(*level);
        else if (!level->contains(*key))
            error = "'" + *key + "'";
        if (!error.empty()) {
            if (raise_exception) throw BaseCustomException("read config failed: " + error, FailureKind::configuration);
            // Without exceptions the caller may get a container instead of a setting: if `api` is
            // a map without `x`, get("api", "x", "", false) returns the whole `api` map.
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

// Resolves links to the executable first, so a link in another folder still leads to the real
// installation: /opt/v/bin/prog gives /opt/v/share/vantle.
fs::path package_dir() {
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec) throw std::runtime_error("cannot find the program's own location: " + ec.message());
    return fs::absolute(exe.parent_path() / ".." / "share" / "vantle").lexically_normal();
}

ReadConfYaml get_conf(const std::string& conf_name) {
    const fs::path path = package_dir() / conf_name;
    std::error_code ec;
    // The constructor would take an absent file as an empty map; an installed profile has to
    // exist, so its absence is reported here.
    if (!fs::exists(path, ec))
        throw BaseCustomException("read config failed, config file " + path.string() + " not exists",
                                  FailureKind::configuration);
    return ReadConfYaml(path);
}

namespace {
fs::path home_dir() {
    // An empty HOME counts as unset and falls back to the password database.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    throw std::runtime_error("cannot find the home directory");
}
}  // namespace

ReadConfYaml get_user_conf() { return ReadConfYaml(home_dir() / DOT_VANTLE / CONF_YAML); }

std::pair<ReadConfYaml, ReadConfYaml> init_user_conf(const EnvironmentSettings& environment) {
    ReadConfYaml user_conf = get_user_conf();
    // The environment's type wins over the stored one without changing user_conf, so saving that
    // configuration later does not record the override.
    if (!environment.api_type.empty())
        return {std::move(user_conf), get_conf(environment.api_type == GITEE ? GITEE_CONF_YAML : GITCODE_CONF_YAML)};
    Json api_type;
    try {
        api_type = user_conf.get("api_type", "", "", false);
    } catch (const std::exception&) {
        api_type = "";
    }
    // Anything but the exact stored text, such as a missing key, a number or a list, selects the
    // gitcode profile.
    const bool gitee = api_type.is_string() && api_type.get<std::string>() == GITEE;
    ReadConfYaml conf = get_conf(gitee ? GITEE_CONF_YAML : GITCODE_CONF_YAML);
    return {std::move(user_conf), std::move(conf)};
}

std::string conf_text(const Json& value, const std::string& key) {
    if (value.is_string()) return value.get<std::string>();
    // A token or name made only of digits may be parsed as a number, so numbers and booleans are
    // accepted and given back as text: 5 becomes "5", true becomes "true". Null, lists and maps
    // are refused.
    if (value.is_number() || value.is_boolean()) return value.dump();
    throw std::runtime_error("the setting '" + key + "' is not text");
}

long long conf_int(const Json& value, const std::string& key) {
    // A fractional type is refused even when its value is whole, as with 3.0, whereas conf_number
    // accepts both 3 and 3.0.
    if (value.is_number_integer()) return value.get<long long>();
    throw std::runtime_error("the setting '" + key + "' is not an integer");
}

double conf_number(const Json& value, const std::string& key) {
    if (value.is_number()) return value.get<double>();
    throw std::runtime_error("the setting '" + key + "' is not a number");
}
