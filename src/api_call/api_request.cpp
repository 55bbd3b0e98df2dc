#include "api_call/api_request.h"

#include <algorithm>

#include "api/token.h"
#include "constants/vocabulary.h"
#include "text/percent.h"

namespace {

struct KeyValue {
    std::string key;
    std::string value;
};

// The parser let only key=value with a non-empty key through.
KeyValue split_field(const std::string& field) {
    const size_t eq = field.find('=');
    return {field.substr(0, eq), field.substr(eq + 1)};
}

// api_url and the path after exactly one "/".
std::string below_api(const std::string& api_url, const std::string& path) {
    const std::string base = api_url.ends_with('/') ? api_url.substr(0, api_url.size() - 1) : api_url;
    return base + "/" + (path.starts_with('/') ? path.substr(1) : path);
}

// Whether a key of the query is `key` as the service reads it (text/percent.h: query_keys).
bool query_has_key(const std::string& query, const std::string& key) {
    const std::vector<std::string> keys = query_keys(query);
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

std::string api_options_fault(const ApiOptions& options) {
    for (const std::string& field : options.fields)
        if (split_field(field).key == "access_token") return "the token takes its own place: no access_token field";
    if (!options.paginate) return "";
    if (options.method != ApiMethod::GET) return "-paginate goes with GET only";
    const std::string path = options.path.value_or("");
    const size_t mark = path.find('?');
    const std::string query = mark == std::string::npos ? "" : path.substr(mark + 1);
    for (const char* key : {"page", "per_page"}) {
        bool given = query_has_key(query, key);
        for (const std::string& field : options.fields) given = given || split_field(field).key == key;
        if (given) return std::string("-paginate sets ") + key + " itself";
    }
    return "";
}

ApiRequest api_request(const ApiOptions& options, const std::string& api_url, const std::string& token, bool write_token_in_body) {
    const std::string path = options.path.value_or("");
    const size_t mark = path.find('?');
    const std::string query = mark == std::string::npos ? "" : path.substr(mark + 1);
    ApiRequest request{below_api(api_url, path.substr(0, mark)), Json()};
    const bool read = options.method == ApiMethod::GET;
    const bool token_in_body = write_token_in_body && !read && options.method != ApiMethod::DELETE;
    if (token_in_body) {
        request.body = Json::object();
        place_token(request.body, token);
        if (!query.empty()) request.address += "?" + query;
    } else {
        request.address += token_query(token) + (query.empty() ? "" : "&" + query);
    }
    for (const std::string& field : options.fields) {
        const KeyValue pair = split_field(field);
        if (read) {
            request.address += "&" + percent_encoded(pair.key) + "=" + percent_encoded(pair.value);
            continue;
        }
        if (request.body.is_null()) request.body = Json::object();
        request.body[pair.key] = pair.value;
    }
    if (!read && options.method != ApiMethod::DELETE && request.body.is_null()) request.body = Json::object();
    return request;
}
