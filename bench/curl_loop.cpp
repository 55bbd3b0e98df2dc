// curl_loop URL PAGES keep|fresh: GETs URL&page=1 .. URL&page=PAGES, the bodies discarded, on one
// kept-alive handle (keep) or on a new handle per request (fresh): the references of the paging case.
#include <curl/curl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static size_t discard(char* data, size_t size, size_t count, void* user) {
    (void)data;
    (void)user;
    return size * count;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: curl_loop URL PAGES keep|fresh\n");
        return 2;
    }
    const int pages = atoi(argv[2]);
    const int keep = strcmp(argv[3], "keep") == 0;
    char url[4096];
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* handle = nullptr;
    for (int page = 1; page <= pages; ++page) {
        if (handle == nullptr || !keep) {
            if (handle != nullptr) curl_easy_cleanup(handle);
            handle = curl_easy_init();
        }
        snprintf(url, sizeof url, "%s&page=%d", argv[1], page);
        curl_easy_setopt(handle, CURLOPT_URL, url);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
        if (curl_easy_perform(handle) != CURLE_OK) return 1;
    }
    curl_easy_cleanup(handle);
    curl_global_cleanup();
    return 0;
}
