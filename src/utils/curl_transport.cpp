// Calls go through pointers from dlopen, so the compile-time type-check macros must stay off.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "utils/requests_api.h"

namespace {

// libcurl, and with it the TLS library and some thirty other shared libraries, is loaded on the
// first request only: a command that sends nothing starts without paying for it.
struct CurlApi {
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

template <typename Function>
void bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) throw TransportError(std::string("libcurl lacks ") + name);
}

CurlApi load_curl() {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw TransportError(std::string("cannot load libcurl: ") + dlerror());
    CurlApi api{};
    bind(library, "curl_global_init", api.global_init);
    bind(library, "curl_easy_init", api.easy_init);
    bind(library, "curl_easy_cleanup", api.easy_cleanup);
    bind(library, "curl_easy_setopt", api.easy_setopt);
    bind(library, "curl_easy_perform", api.easy_perform);
    bind(library, "curl_easy_getinfo", api.easy_getinfo);
    bind(library, "curl_easy_strerror", api.easy_strerror);
    bind(library, "curl_slist_append", api.slist_append);
    bind(library, "curl_slist_free_all", api.slist_free_all);
    if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw TransportError("libcurl cannot be initialised");
    return api;
}

const CurlApi& curl() {
    static const CurlApi api = load_curl();
    return api;
}

bool same_name(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

bool names_header(const HttpRequest& request, const std::string& name) {
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [&](const auto& header) { return same_name(header.first, name); });
}

// The address as built, except for the bytes that cannot stand in a URL at all.
std::string encode_unsafe_bytes(const std::string& url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : url) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte > 0x20 && byte < 0x7f) {
            out += ch;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        }
    }
    return out;
}

// libcurl's error text, with any token of the address hidden in case the text quotes it.
std::string scrub_tokens(std::string text, const std::string& address) {
    static constexpr std::string_view kKey = "access_token=";
    for (size_t pos = address.find(kKey); pos != std::string::npos; pos = address.find(kKey, pos + 1)) {
        const size_t start = pos + kKey.size();
        const std::string token = address.substr(start, address.find('&', start) - start);
        if (token.empty()) continue;
        for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + 3))
            text.replace(at, token.size(), "***");
    }
    return text;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl().easy_cleanup(handle); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

void append_header(HeaderList& list, const std::string& line) {
    curl_slist* grown = curl().slist_append(list.get(), line.c_str());
    if (grown == nullptr) throw TransportError("out of memory while building the request headers");
    list.release();
    list.reset(grown);
}

// Exactly the profile's fields; "Name:" switches off a field libcurl would add by itself.
HeaderList build_headers(const HttpRequest& request) {
    HeaderList list;
    for (const auto& [name, value] : request.headers)
        append_header(list, value.empty() ? name + ";" : name + ": " + value);
    for (const char* automatic : {"Accept", "Expect", "Content-Type"})
        if (!names_header(request, automatic)) append_header(list, std::string(automatic) + ":");
    return list;
}

size_t collect_body(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Keeps the reason phrase of the latest status line: each redirect or interim answer starts anew.
size_t collect_reason(char* data, size_t size, size_t count, void* user) {
    const std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        auto& reason = *static_cast<std::string*>(user);
        reason.clear();
        const size_t code = line.find(' ');
        const size_t phrase = code == std::string_view::npos ? code : line.find(' ', code + 1);
        if (phrase != std::string_view::npos) reason = line.substr(phrase + 1);
        while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.pop_back();
    }
    return size * count;
}

void set_method_and_body(CURL* handle, const HttpRequest& request) {
    if (!request.has_body) {
        curl().easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        if (request.method != "GET") curl().easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        return;
    }
    curl().easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl().easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.c_str());
    if (request.method != "POST") curl().easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
}

// Connecting may take `timeout` seconds; afterwards a transfer that stays silent that long ends.
void set_timeout(CURL* handle, double timeout) {
    if (!(timeout > 0)) return;
    curl().easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, std::lround(timeout * 1000)));
    curl().easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl().easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::ceil(timeout)));
}

void set_connection(CURL* handle) {
    curl().easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl().easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl().easy_setopt(handle, CURLOPT_MAXREDIRS, 30L);
    curl().easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl().easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // The path goes out as built: no removal of "." and ".." segments.
    curl().easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
}

class CurlTransport : public HttpTransport {
public:
    HttpResponse send(const HttpRequest& request) override {
        Easy handle(curl().easy_init());
        if (!handle) throw TransportError("libcurl cannot create a request handle");
        const std::string url = encode_unsafe_bytes(request.url);
        const HeaderList headers = build_headers(request);
        HttpResponse response;
        char error[CURL_ERROR_SIZE] = "";

        curl().easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
        curl().easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
        set_method_and_body(handle.get(), request);
        set_timeout(handle.get(), request.timeout);
        set_connection(handle.get());
        curl().easy_setopt(handle.get(), CURLOPT_ERRORBUFFER, error);
        curl().easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, collect_body);
        curl().easy_setopt(handle.get(), CURLOPT_WRITEDATA, &response.body);
        curl().easy_setopt(handle.get(), CURLOPT_HEADERFUNCTION, collect_reason);
        curl().easy_setopt(handle.get(), CURLOPT_HEADERDATA, &response.reason);

        const CURLcode code = curl().easy_perform(handle.get());
        if (code != CURLE_OK) {
            const std::string text = error[0] != '\0' ? error : curl().easy_strerror(code);
            throw TransportError(request.method + " " + mask_address(request.url) + ": " +
                                 scrub_tokens(text, request.url));
        }
        curl().easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &response.status);
        return response;
    }
};

}  // namespace

std::unique_ptr<HttpTransport> make_curl_transport() { return std::make_unique<CurlTransport>(); }
