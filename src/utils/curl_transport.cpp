// Calls go through pointers from dlopen, so the compile-time type-check macros must stay off.
#define CURL_DISABLE_TYPECHECK
#include <malloc.h>
#include <sys/mman.h>
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "utils/requests_api.h"

namespace {

// libcurl, and with it the TLS library and some thirty other shared libraries, is loaded on the
// first request only: a command that sends nothing starts without paying for it.
struct CurlApi {
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLM* (*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned, int, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_cleanup)(CURLM*);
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

using Clock = std::chrono::steady_clock;

// What one exchange has received so far, and when data last moved in either direction.
struct Transfer {
    HttpResponse response;
    Clock::time_point last_activity = Clock::now();
    curl_off_t sent = 0;
    curl_off_t received = 0;
};

size_t collect_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.response.body.append(data, size * count);
    transfer.last_activity = Clock::now();
    return size * count;
}

// A large answer is touched page by page as it arrives; asking for huge pages for its buffer saves
// most of the page faults (a hint only: the system may decline).
void large_pages_for(char* data, size_t size) {
    static constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    if (size < 4 * kHugePage) return;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHugePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// An announced length makes room for the whole body and the reader's padding at once, so that the
// body is neither copied while it grows nor after it has arrived. A length beyond reason is not
// trusted with memory up front.
void reserve_for_length(std::string& body, std::string_view line) {
    static constexpr std::string_view kName = "content-length:";
    static constexpr unsigned long long kMostReserved = 1ULL << 30;
    if (line.size() <= kName.size()) return;
    for (size_t i = 0; i < kName.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != kName[i]) return;
    unsigned long long length = 0;
    size_t pos = kName.size();
    while (pos < line.size() && line[pos] == ' ') ++pos;
    for (; pos < line.size() && line[pos] >= '0' && line[pos] <= '9' && length <= kMostReserved; ++pos)
        length = length * 10 + static_cast<unsigned>(line[pos] - '0');
    if (length > 0 && length <= kMostReserved) {
        body.reserve(length + kAnswerPadding);
        large_pages_for(body.data(), body.capacity());
    }
}

// Keeps the reason phrase of the latest status line: each redirect or interim answer starts anew.
size_t collect_reason(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.last_activity = Clock::now();
    const std::string_view line(data, size * count);
    reserve_for_length(transfer.response.body, line);
    if (line.rfind("HTTP/", 0) == 0) {
        std::string& reason = transfer.response.reason;
        reason.clear();
        const size_t code = line.find(' ');
        const size_t phrase = code == std::string_view::npos ? code : line.find(' ', code + 1);
        if (phrase != std::string_view::npos) reason = line.substr(phrase + 1);
        while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.pop_back();
    }
    return size * count;
}

// Sending the body counts as activity too, so a large upload is not taken for silence.
int note_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (received != transfer.received || sent != transfer.sent) {
        transfer.received = received;
        transfer.sent = sent;
        transfer.last_activity = Clock::now();
    }
    return 0;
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

// Connecting may take `timeout` seconds; the wait for data is watched by the transport itself.
void set_connect_timeout(CURL* handle, double timeout) {
    if (!(timeout > 0)) return;
    curl().easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, std::lround(timeout * 1000)));
}

// SSL_CERT_FILE (a file) and SSL_CERT_DIR (a folder) name the certificate authorities to trust
// instead of the system's, as OpenSSL-based tools take them; verification itself is never off.
void set_trusted_authorities(CURL* handle) {
    std::error_code ignored;
    const char* file = std::getenv("SSL_CERT_FILE");
    if (file != nullptr && std::filesystem::is_regular_file(file, ignored))
        curl().easy_setopt(handle, CURLOPT_CAINFO, file);
    const char* folder = std::getenv("SSL_CERT_DIR");
    if (folder != nullptr && std::filesystem::is_directory(folder, ignored))
        curl().easy_setopt(handle, CURLOPT_CAPATH, folder);
}

void set_connection(CURL* handle) {
    curl().easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl().easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl().easy_setopt(handle, CURLOPT_MAXREDIRS, 30L);
    curl().easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    set_trusted_authorities(handle);
    curl().easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // The path goes out as built: no removal of "." and ".." segments.
    curl().easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
}

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl().multi_cleanup(multi); }
};
using Multi = std::unique_ptr<CURLM, MultiDeleter>;

// One exchange under way: everything libcurl reads from while it runs.
struct Exchange {
    size_t id = 0;
    HttpRequest request;
    std::string url;
    HeaderList headers;
    Easy handle;
    Transfer transfer;
    char error[CURL_ERROR_SIZE] = "";
};

std::unique_ptr<Exchange> prepare(size_t id, const HttpRequest& request) {
    auto exchange = std::make_unique<Exchange>();
    exchange->id = id;
    exchange->request = request;
    exchange->url = encode_unsafe_bytes(request.url);
    exchange->headers = build_headers(request);
    exchange->handle.reset(curl().easy_init());
    if (!exchange->handle) throw TransportError("libcurl cannot create a request handle");
    CURL* handle = exchange->handle.get();
    curl().easy_setopt(handle, CURLOPT_URL, exchange->url.c_str());
    curl().easy_setopt(handle, CURLOPT_HTTPHEADER, exchange->headers.get());
    set_method_and_body(handle, exchange->request);
    set_connect_timeout(handle, request.timeout);
    set_connection(handle);
    curl().easy_setopt(handle, CURLOPT_ERRORBUFFER, exchange->error);
    curl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect_body);
    curl().easy_setopt(handle, CURLOPT_WRITEDATA, &exchange->transfer);
    curl().easy_setopt(handle, CURLOPT_HEADERFUNCTION, collect_reason);
    curl().easy_setopt(handle, CURLOPT_HEADERDATA, &exchange->transfer);
    curl().easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, note_progress);
    curl().easy_setopt(handle, CURLOPT_XFERINFODATA, &exchange->transfer);
    curl().easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    return exchange;
}

// The exchange's outcome once libcurl has finished it with `code`.
Completion finish(Exchange& exchange, CURLcode code) {
    Completion done{exchange.id, {}, nullptr};
    if (code != CURLE_OK) {
        std::string text = exchange.error[0] != '\0' ? exchange.error : curl().easy_strerror(code);
        if (code == CURLE_OPERATION_TIMEDOUT && exchange.error[0] == '\0')
            text = "no data for " + Json(exchange.request.timeout).dump() + " seconds";
        done.failure = std::make_exception_ptr(TransportError(exchange.request.method + " " +
                                                              mask_address(exchange.request.url) + ": " +
                                                              scrub_tokens(text, exchange.request.url)));
        return done;
    }
    curl().easy_getinfo(exchange.handle.get(), CURLINFO_RESPONSE_CODE, &exchange.transfer.response.status);
    done.response = std::move(exchange.transfer.response);
    std::string& body = done.response.body;
    if (body.capacity() < body.size() + kAnswerPadding) body.reserve(body.size() + kAnswerPadding);
    return done;
}

// All exchanges of a run go through one multi handle, whose connection cache keeps connections
// (and their TLS sessions) open from one request to the next and lets requests run side by side.
class CurlTransport : public HttpTransport {
public:
    ~CurlTransport() override { abandon(); }

    HttpResponse send(const HttpRequest& request) override {
        submit(kSendId, request);
        Completion done = wait();
        if (done.failure) std::rethrow_exception(done.failure);
        return std::move(done.response);
    }

    void submit(size_t id, const HttpRequest& request) override {
        if (!multi_) {
            // Answers are kept until the listing is written, page after page: the heap grows in
            // large steps instead of being grown and trimmed again around every answer, which
            // costs fresh page faults each time.
            mallopt(M_TOP_PAD, 64 << 20);
            multi_.reset(curl().multi_init());
            if (!multi_) throw TransportError("libcurl cannot create a transfer");
        }
        std::unique_ptr<Exchange> exchange = prepare(id, request);
        if (curl().multi_add_handle(multi_.get(), exchange->handle.get()) != CURLM_OK)
            throw TransportError("libcurl cannot start a transfer");
        CURL* handle = exchange->handle.get();
        running_[handle] = std::move(exchange);
    }

    Completion wait() override {
        if (done_.empty() && running_.empty()) throw std::logic_error("no request is under way");
        while (done_.empty()) step();
        Completion done = std::move(done_.front());
        done_.pop_front();
        return done;
    }

    void abandon() override {
        for (auto& [handle, exchange] : running_) curl().multi_remove_handle(multi_.get(), handle);
        running_.clear();
        done_.clear();
    }

private:
    static constexpr size_t kSendId = static_cast<size_t>(-1);

    // Moves every transfer on; collects those that ended, and ends those silent for too long.
    void step() {
        int still_running = 0;
        if (curl().multi_perform(multi_.get(), &still_running) != CURLM_OK)
            throw TransportError("libcurl cannot run the transfers");
        int left = 0;
        while (CURLMsg* message = curl().multi_info_read(multi_.get(), &left))
            if (message->msg == CURLMSG_DONE) end(message->easy_handle, message->data.result);
        end_silent();
        if (done_.empty() && !running_.empty())
            curl().multi_poll(multi_.get(), nullptr, 0, poll_ms(), nullptr);
    }

    void end(CURL* handle, CURLcode code) {
        const auto it = running_.find(handle);
        if (it == running_.end()) return;
        curl().multi_remove_handle(multi_.get(), handle);
        done_.push_back(finish(*it->second, code));
        running_.erase(it);
    }

    // Connecting may take `timeout` seconds; the wait for data is watched here, since libcurl's
    // own low-speed check works in whole seconds and averages over several of them.
    void end_silent() {
        std::vector<CURL*> silent;
        for (const auto& [handle, exchange] : running_)
            if (silence_left(*exchange) <= 0) silent.push_back(handle);
        for (CURL* handle : silent) end(handle, CURLE_OPERATION_TIMEDOUT);
    }

    static double silence_left(const Exchange& exchange) {
        const double timeout = exchange.request.timeout;
        if (!(timeout > 0)) return 1;
        return timeout - std::chrono::duration<double>(Clock::now() - exchange.transfer.last_activity).count();
    }

    int poll_ms() const {
        double left = 1;
        for (const auto& [handle, exchange] : running_) left = std::min(left, silence_left(*exchange));
        return std::clamp(static_cast<int>(std::ceil(left * 1000)), 1, 1000);
    }

    Multi multi_;
    std::map<CURL*, std::unique_ptr<Exchange>> running_;
    std::deque<Completion> done_;
};

}  // namespace

std::unique_ptr<HttpTransport> make_curl_transport() { return std::make_unique<CurlTransport>(); }
