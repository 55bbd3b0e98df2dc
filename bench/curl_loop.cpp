// The references of the request benchmarks: GETs made one after another with libcurl, the bodies
// discarded, on one kept-alive handle (keep) or on a new handle, hence a new connection, per
// request (fresh). HTTPS as libcurl offers it (HTTP/2 where the service takes it), trusting
// SSL_CERT_FILE when it is set.
//   curl_loop URL PAGES keep|fresh     URL&page=1 .. URL&page=PAGES
//   curl_loop -f FILE keep|fresh       every address in FILE, one a line
#include <curl/curl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

static size_t discard(char* data, size_t size, size_t count, void* user) {
    (void)data;
    (void)user;
    return size * count;
}

static std::vector<std::string> addresses(char** argv) {
    std::vector<std::string> urls;
    if (strcmp(argv[1], "-f") == 0) {
        std::ifstream file(argv[2]);
        for (std::string line; std::getline(file, line);)
            if (!line.empty()) urls.push_back(line);
        return urls;
    }
    const int pages = atoi(argv[2]);
    for (int page = 1; page <= pages; ++page) urls.push_back(std::string(argv[1]) + "&page=" + std::to_string(page));
    return urls;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: curl_loop URL PAGES keep|fresh | curl_loop -f FILE keep|fresh\n");
        return 2;
    }
    const bool keep = strcmp(argv[3], "keep") == 0;
    const std::vector<std::string> urls = addresses(argv);
    if (urls.empty()) return 2;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* handle = nullptr;
    for (const std::string& url : urls) {
        if (handle == nullptr || !keep) {
            if (handle != nullptr) curl_easy_cleanup(handle);
            handle = curl_easy_init();
        }
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        // The far service's test authority, as the program trusts it.
        if (const char* authority = getenv("SSL_CERT_FILE")) curl_easy_setopt(handle, CURLOPT_CAINFO, authority);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
        if (curl_easy_perform(handle) != CURLE_OK) return 1;
    }
    curl_easy_cleanup(handle);
    curl_global_cleanup();
    return 0;
}
