#include "api/address.h"
#include "conf_store/conf_values.h"

#include <stdexcept>

std::string fill_template(const std::string& url_template, const std::vector<std::string>& values) {
    std::string out;
    size_t next = 0;
    size_t pos = 0;
    while (true) {
        const size_t found = url_template.find("{}", pos);
        if (found == std::string::npos) break;
        if (next >= values.size())
            throw std::runtime_error("URL template '" + url_template + "' has more placeholders than the " +
                                     std::to_string(values.size()) + " value(s) given");
        out.append(url_template, pos, found - pos);
        out += values[next++];
        pos = found + 2;
    }
    out.append(url_template, pos);
    return out;
}

std::string build_address(const ReadConfYaml& conf, const std::string& api_url, const std::string& key,
                          const std::vector<std::string>& values, const std::string& query) {
    const std::string url_template = conf_text(conf.get("api", key), key);
    return api_url + fill_template(url_template, values) + query;
}

std::string address_value(const Json& value) {
    if (value.is_null()) return "None";
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}
