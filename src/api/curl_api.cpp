/*
 * Loads libcurl at run time and hands out its functions as one table of pointers. The first call
 * of curl() opens the library, looks up each function by name and initialises libcurl; later calls
 * return the same table. A failure at any of these steps is thrown as a TransportError.
 */
#include "api/curl_api.h"

#include <dlfcn.h>

#include <string>

#include "api/requests_api.h"

namespace {

template <typename Function>
void bind(void* library, const char* name, Function& function) {
    // The cast takes its type from the table's member, so nothing checks that the name and the
    // signature belong together.
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) throw TransportError(std::string("libcurl lacks ") + name);
}

CurlApi load_curl() {
    // Bound lazily: libcurl and the libraries under it (TLS, HTTP/2, ...) hold thousands of
    // functions a run never calls, and binding them all at load costs about a millisecond.
    void* library = dlopen("libcurl.so.4", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) throw TransportError(std::string("cannot load libcurl: ") + dlerror());
    // Members start as null, so a function added to CurlApi also needs its bind line here.
    CurlApi api{};
    bind(library, "curl_global_init", api.global_init);
    bind(library, "curl_easy_init", api.easy_init);
    bind(library, "curl_easy_cleanup", api.easy_cleanup);
    bind(library, "curl_easy_setopt", api.easy_setopt);
    bind(library, "curl_easy_getinfo", api.easy_getinfo);
    bind(library, "curl_easy_strerror", api.easy_strerror);
    bind(library, "curl_slist_append", api.slist_append);
    bind(library, "curl_slist_free_all", api.slist_free_all);
    bind(library, "curl_multi_init", api.multi_init);
    bind(library, "curl_multi_add_handle", api.multi_add_handle);
    bind(library, "curl_multi_remove_handle", api.multi_remove_handle);
    bind(library, "curl_multi_perform", api.multi_perform);
    bind(library, "curl_multi_poll", api.multi_poll);
    bind(library, "curl_multi_info_read", api.multi_info_read);
    bind(library, "curl_multi_cleanup", api.multi_cleanup);
    bind(library, "curl_multi_setopt", api.multi_setopt);
    bind(library, "curl_share_init", api.share_init);
    bind(library, "curl_share_setopt", api.share_setopt);
    bind(library, "curl_share_cleanup", api.share_cleanup);
    // Global initialisation has to come before any handle is created, so the table is returned
    // only after it succeeds.
    if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw TransportError("libcurl cannot be initialised");
    return api;
}

}  // namespace

const CurlApi& curl() {
    // The static is initialised once, even with several threads; if loading throws, the next call
    // tries again.
    static const CurlApi api = load_curl();
    return api;
}
