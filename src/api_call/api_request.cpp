/*
 * Checks the options of one `vantle api` call and splits its key=value fields into pairs. The
 * token's name is refused among the fields for every method; the page parameters are looked at
 * with -paginate alone. A refusal comes back as its reason, and an empty text means the options
 * can be used.
 */
#include "api_call/api_request.h"

#include <algorithm>

#include "constants/vocabulary.h"
#include "text/percent.h"

namespace {

struct KeyValue {
    std::string key;
    std::string value;
};

// The parser let only key=value with a non-empty key through.
KeyValue split_field(const std::string& field) {
    // The first '=' ends the key, so `q=a=b` gives the key `q` and the value `a=b`.
    const size_t eq = field.find('=');
    return {field.substr(0, eq), field.substr(eq + 1)};
}

// Whether a key of the query is `key` as the service reads it (text/percent.h: query_keys).
bool query_has_key(const std::string& query, const std::string& key) {
    const std::vector<std::string> keys = query_keys(query);
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

std::string api_options_fault(const ApiOptions& options) {
    for (const std::string& field : options.fields)
        if (key_as_read(split_field(field).key) == "access_token")
            return "the token takes its own place: no access_token field";
    if (!options.paginate) return "";
    if (options.method != ApiMethod::GET) return "-paginate goes with GET only";
    const std::string path = options.path.value_or("");
    const size_t mark = path.find('?');
    const std::string query = mark == std::string::npos ? "" : path.substr(mark + 1);
    // A page parameter is refused in either place it can be given: the path's query (`x?page=2`)
    // or a field.
    for (const char* key : {"page", "per_page"}) {
        bool given = query_has_key(query, key);
        for (const std::string& field : options.fields) given = given || split_field(field).key == key;
        if (given) return std::string("-paginate sets ") + key + " itself";
    }
    return "";
}

std::vector<std::pair<std::string, std::string>> api_fields(const ApiOptions& options) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (const std::string& field : options.fields) {
        const KeyValue pair = split_field(field);
        fields.emplace_back(pair.key, pair.value);
    }
    return fields;
}
