/*
 * Builds a request's address from api_url and a URL template that the configuration holds under
 * "api" and the key. The template's placeholders are filled first, then the joined address must
 * keep the scheme, host and port of api_url, and the query is added last. A separate helper gives
 * option values their text.
 */
#include "api/address.h"

#include <stdexcept>

#include "api/origin.h"
#include "conf_store/conf_values.h"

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
        // A value goes straight to the output and is not scanned again, so a "{}" inside it stays
        // as it is.
        out += values[next++];
        pos = found + 2;
    }
    out.append(url_template, pos);
    return out;
}

std::string build_address(const ReadConfYaml& conf, const std::string& api_url, const std::string& key,
                          const std::vector<std::string>& values, const std::string& query) {
    const std::string url_template = conf_text(conf.get("api", key), key);
    const std::string address = api_url + fill_template(url_template, values);
    // A template of a profile of the user's own may not lead the token away from api_url's host.
    const std::optional<Origin> base = origin_of(api_url);
    // The joined address is what counts: after an api_url without a final slash, a template
    // starting with ".x" would lengthen the host name.
    const std::optional<Origin> reached = origin_of(address);
    if (base && (!reached || reached->scheme != base->scheme || reached->host != base->host || reached->port != base->port))
        throw std::runtime_error("the template of '" + key + "' leads away from the host of api_url " + api_url +
                                 "; the token goes to that host alone");
    return address + query;
}

std::string address_value(const Json& value) {
    if (value.is_null()) return "None";
    // Text goes in without the quotes that dump() would add.
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}
