// The reference of the paging case: a lean client that does the listing's work correctly and no
// more. GETs URL&page=1, 2, ... one after another on one kept-alive libcurl handle, keeps each body,
// reads it with simdjson's On Demand parser (`public`, `full_name` and `html_url` of each item),
// writes one line per item as `show repo` does, and stops after the first page with fewer than
// PER_PAGE items.
//   lean_loop URL PER_PAGE
#include <curl/curl.h>
#include <simdjson.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

static size_t keep(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: lean_loop URL PER_PAGE\n");
        return 2;
    }
    const size_t per_page = strtoul(argv[2], nullptr, 10);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, keep);
    simdjson::ondemand::parser parser;
    std::string out;
    for (long page = 1;; ++page) {
        std::string body;
        const std::string url = std::string(argv[1]) + "&page=" + std::to_string(page);
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
        long status = 0;
        if (curl_easy_perform(handle) != CURLE_OK ||
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
            return 1;
        body.reserve(body.size() + simdjson::SIMDJSON_PADDING);
        size_t items = 0;
        try {
            simdjson::ondemand::document document = parser.iterate(body.data(), body.size(), body.capacity());
            for (simdjson::ondemand::object item : document.get_array()) {
                const bool is_public = item["public"].get_bool();
                const std::string_view full_name = item["full_name"].get_string();
                const std::string_view html_url = item["html_url"].get_string();
                out += is_public ? "[public]: " : "[private]: ";
                out.append(full_name);
                out += ": ";
                out.append(html_url);
                out += '\n';
                ++items;
            }
        } catch (const simdjson::simdjson_error& e) {
            fprintf(stderr, "lean_loop: page %ld: %s\n", page, e.what());
            return 1;
        }
        if (out.size() >= (1u << 20)) {
            fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
        if (items < per_page) break;
    }
    fwrite(out.data(), 1, out.size(), stdout);
    curl_easy_cleanup(handle);
    curl_global_cleanup();
    return 0;
}
