#include "api/curl_exchange.h"
#include "api/status_phrase.h"
#include "api/trusted_authorities.h"
#include "api/token.h"
#include "text/hex.h"

#include <linux/tcp.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>

namespace {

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
    std::string out;
    for (const char ch : url) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte > 0x20 && byte < 0x7f) {
            out += ch;
        } else {
            out += '%';
            append_hex(out, byte, 2, HexCase::upper);
        }
    }
    return out;
}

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

// The most header bytes one answer may carry; libcurl refuses a single line long before this.
constexpr size_t kMostHeaderBytes = size_t{1} << 20;

void note_received(Transfer& transfer, size_t bytes) {
    transfer.seen += bytes;
    transfer.seen_received += bytes;
}

size_t collect_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    std::string& body = transfer.response.body;
    if (transfer.max_answer > 0 && size * count > transfer.max_answer - std::min(transfer.max_answer, body.size())) {
        transfer.ending = Ending::too_large;
        return 0;
    }
    body.append(data, size * count);
    note_received(transfer, size * count);
    return size * count;
}

// An answer is touched page by page as it arrives, and a listing keeps every answer until it is
// written: megabytes of fresh memory, each 4 KiB of which costs a page fault when first touched.
// Huge pages are asked for (a hint only: the system may decline) for a large answer's buffer and,
// when a page of a long listing lies in the heap, for the rest of the heap up to its top, where the
// next answers are placed (the heap grows in large steps, see the transport): such a listing then
// faults about once per 2 MiB. Small answers leave the heap alone: a huge page would only add to
// their memory.
void large_pages_for(char* data, size_t size) {
    static constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    static constexpr size_t kListingPage = size_t{32} << 10;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
    uintptr_t last = begin + size;
    const uintptr_t heap_top = reinterpret_cast<uintptr_t>(::sbrk(0));
    if (begin < heap_top && size >= kListingPage) last = std::max(last, heap_top);
    else if (size < 4 * kHugePage) return;
    const uintptr_t start = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = last & ~(kHugePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// The value of the header line `line` when it is the field `name` (lower case, with its colon).
std::optional<std::string_view> field_value(std::string_view line, std::string_view name) {
    if (line.size() < name.size()) return std::nullopt;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return std::nullopt;
    std::string_view value = line.substr(name.size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
    return value;
}

// An announced length makes room for the whole body and the reader's padding at once, so that the
// body is neither copied while it grows nor after it has arrived. A length beyond the bound of an
// answer ends the exchange before any of the body is read. False then.
bool reserve_for_length(Transfer& transfer, std::string_view value) {
    static constexpr unsigned long long kMostReserved = 1ULL << 30;
    unsigned long long length = 0;
    size_t pos = 0;
    const unsigned long long bound = transfer.max_answer > 0 ? transfer.max_answer : kMostReserved;
    for (; pos < value.size() && value[pos] >= '0' && value[pos] <= '9'; ++pos) {
        length = length * 10 + static_cast<unsigned>(value[pos] - '0');
        if (length > bound) break;
    }
    if (length > bound) {
        if (transfer.max_answer == 0) return true;  // not trusted with memory up front
        transfer.ending = Ending::too_large;
        return false;
    }
    if (length > 0) {
        std::string& body = transfer.response.body;
        body.reserve(length + kAnswerPadding);
        large_pages_for(body.data(), body.capacity());
    }
    return true;
}

// What is kept of a status line's version and of the rate-limit fields, however many come.
constexpr size_t kLongestVersion = 16;
constexpr size_t kMostRateLimitLines = 16;

// Keeps the reason phrase and the fields the request layer reads of the latest status line's
// answer: an interim answer starts anew.
size_t collect_head(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    note_received(transfer, size * count);
    transfer.header_bytes += size * count;
    if (transfer.header_bytes > kMostHeaderBytes) {
        transfer.ending = Ending::header_too_large;
        return 0;
    }
    const std::string_view line(data, size * count);
    HttpResponse& response = transfer.response;
    if (line.rfind("HTTP/", 0) == 0) {
        response.reason.clear();
        response.retry_after.clear();
        response.rate_limit_remaining.clear();
        response.total_count.clear();
        response.total_pages.clear();
        response.rate_limit.clear();
        const size_t code = line.find(' ');
        response.http_version = line.substr(0, std::min(code, kLongestVersion));
        const size_t phrase = code == std::string_view::npos ? code : line.find(' ', code + 1);
        if (phrase != std::string_view::npos) response.reason = line.substr(phrase + 1);
        while (!response.reason.empty() && (response.reason.back() == '\r' || response.reason.back() == '\n'))
            response.reason.pop_back();
        if (line.rfind("HTTP/2 ", 0) == 0 && code != std::string_view::npos)
            response.reason = status_phrase(std::atol(std::string(line.substr(code + 1, 3)).c_str()));
    } else if (const auto length = field_value(line, "content-length:")) {
        if (!reserve_for_length(transfer, *length)) return 0;
    } else if (const auto retry = field_value(line, "retry-after:")) {
        response.retry_after = *retry;
    } else if (const auto left = field_value(line, "x-ratelimit-remaining:")) {
        response.rate_limit_remaining = *left;
    } else if (const auto count = field_value(line, "total_count:")) {
        response.total_count = *count;
    } else if (const auto pages = field_value(line, "total_page:")) {
        response.total_pages = *pages;
    } else if (const auto count = field_value(line, "x-total:")) {
        response.total_count = *count;
    } else if (const auto pages = field_value(line, "x-total-pages:")) {
        response.total_pages = *pages;
    }
    if ((field_value(line, "x-ratelimit-") || field_value(line, "ratelimit-")) &&
        response.rate_limit.size() < kMostRateLimitLines) {
        std::string_view field = line;
        while (!field.empty() && (field.back() == '\r' || field.back() == '\n')) field.remove_suffix(1);
        response.rate_limit.emplace_back(field);
    }
    return size * count;
}

// Sending the body counts as activity too, so a large upload is not taken for silence.
int note_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (sent > transfer.sent) transfer.seen += static_cast<unsigned long long>(sent - transfer.sent);
    transfer.sent = std::max(sent, transfer.sent);
    return 0;
}

// Notes the socket of a new connection (a reused one keeps the socket libcurl reports).
int note_socket(void* user, curl_socket_t socket, curlsocktype) {
    static_cast<Transfer*>(user)->opened = socket;
    return CURL_SOCKOPT_OK;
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

// Notes the connection the request is about to go out on, and keeps a write from going out
// twice: libcurl sends a request again on a fresh connection when the service refused its HTTP/2
// stream or went away before taking it, which for a write is one send too many.
int note_connection(void* user, char* remote_ip, char* local_ip, int remote_port, int local_port) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.connection = std::string(remote_ip) + " " + std::to_string(remote_port) + " " + local_ip + " " +
                          std::to_string(local_port);
    if (++transfer.sends > 1 && transfer.write) {
        transfer.ending = Ending::not_resent;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// HTTP/2 where the service offers it over TLS (ALPN), HTTP/1.1 otherwise. A read waits for the
// connection under way rather than opening another, so that the requests of a run share one
// connection when it turns out to be HTTP/2.
// A write goes out on a connection that nothing used before and nothing uses after, so that
// libcurl never sends it a second time on a fresh one when a kept-alive connection turns out
// closed. Nothing is redirected by libcurl: the transport follows a read's redirects itself.
void set_connection(CURL* handle, const HttpRequest& request, CURLSH* share, bool may_wait) {
    const bool tls = request.url.size() >= 8 && same_name(request.url.substr(0, 8), "https://");
    curl().easy_setopt(handle, CURLOPT_HTTP_VERSION,
                       static_cast<long>(tls ? CURL_HTTP_VERSION_2TLS : CURL_HTTP_VERSION_1_1));
    curl().easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    if (share != nullptr) curl().easy_setopt(handle, CURLOPT_SHARE, share);
    if (request.is_write()) {
        curl().easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
        curl().easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    } else if (tls && may_wait) {
        curl().easy_setopt(handle, CURLOPT_PIPEWAIT, 1L);
    }
    curl().easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    set_trusted_authorities(handle);
    curl().easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // The path goes out as built: no removal of "." and ".." segments.
    curl().easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
}


// Bytes the socket of the exchange has moved: sent and received, and received alone.
struct SocketBytes {
    unsigned long long moved = 0;
    unsigned long long received = 0;
};

std::optional<SocketBytes> socket_bytes(CURL* handle, curl_socket_t opened, curl_socket_t& socket) {
    socket = CURL_SOCKET_BAD;
    if (curl().easy_getinfo(handle, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK) socket = CURL_SOCKET_BAD;
    // libcurl names the socket of a new connection only once the answer is complete.
    if (socket == CURL_SOCKET_BAD) socket = opened;
    if (socket == CURL_SOCKET_BAD) return std::nullopt;
    tcp_info info{};
    socklen_t size = sizeof info;
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return std::nullopt;
    return SocketBytes{info.tcpi_bytes_acked + info.tcpi_bytes_received, info.tcpi_bytes_received};
}


// A number of seconds as written in messages: "30", "0.5".
std::string seconds_text(double seconds) {
    if (seconds == std::floor(seconds) && seconds < 1e15) return std::to_string(static_cast<long long>(seconds));
    return Json(seconds).dump();
}

// Why the exchange failed, in words, when the transport or a bound ended it.
std::string failure_text(const Exchange& exchange, CURLcode code) {
    const Transfer& transfer = exchange.transfer;
    switch (transfer.ending) {
        case Ending::silent: return "no data for " + Json(exchange.request.timeout).dump() + " seconds";
        case Ending::slow: return "slower than 1 KiB/s for " + seconds_text(exchange.request.timeout) + " s";
        case Ending::too_large:
            return "the answer is larger than " + std::to_string(transfer.max_answer >> 20) +
                   " MiB, the bound set by requests/max_answer_mib";
        case Ending::header_too_large: return "the service's header is too large";
        case Ending::not_resent:
            return "the service dropped the request before answering it; a write is not sent again";
        case Ending::none: break;
    }
    // libcurl refuses a header line past its own limit as if memory had run out.
    if (code == CURLE_OUT_OF_MEMORY && transfer.response.body.empty()) return "the service's header is too large";
    std::string text = exchange.error[0] != '\0' ? exchange.error : curl().easy_strerror(code);
    return hide_token(std::move(text), exchange.request.token);
}

}  // namespace

std::unique_ptr<Exchange> prepare(size_t id, const HttpRequest& request, CURLSH* share, bool may_wait) {
    auto exchange = std::make_unique<Exchange>();
    exchange->id = id;
    exchange->request = request;
    exchange->first_url = request.url;
    exchange->url = encode_unsafe_bytes(request.url);
    exchange->headers = build_headers(request);
    exchange->transfer.max_answer = request.max_answer;
    exchange->transfer.write = request.is_write();
    exchange->handle.reset(curl().easy_init());
    if (!exchange->handle) throw TransportError("libcurl cannot create a request handle");
    CURL* handle = exchange->handle.get();
    curl().easy_setopt(handle, CURLOPT_URL, exchange->url.c_str());
    curl().easy_setopt(handle, CURLOPT_HTTPHEADER, exchange->headers.get());
    set_method_and_body(handle, exchange->request);
    set_connect_timeout(handle, request.timeout);
    set_connection(handle, request, share, may_wait);
    curl().easy_setopt(handle, CURLOPT_ERRORBUFFER, exchange->error);
    // A page of a listing arrives in a few reads instead of one per 16 KiB: fewer calls into the
    // system and into the body's collector.
    curl().easy_setopt(handle, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect_body);
    curl().easy_setopt(handle, CURLOPT_WRITEDATA, &exchange->transfer);
    curl().easy_setopt(handle, CURLOPT_HEADERFUNCTION, collect_head);
    curl().easy_setopt(handle, CURLOPT_HEADERDATA, &exchange->transfer);
    curl().easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, note_progress);
    curl().easy_setopt(handle, CURLOPT_XFERINFODATA, &exchange->transfer);
    curl().easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl().easy_setopt(handle, CURLOPT_SOCKOPTFUNCTION, note_socket);
    curl().easy_setopt(handle, CURLOPT_SOCKOPTDATA, &exchange->transfer);
    curl().easy_setopt(handle, CURLOPT_PREREQFUNCTION, note_connection);
    curl().easy_setopt(handle, CURLOPT_PREREQDATA, &exchange->transfer);
    return exchange;
}

// What moved since the last check: whichever of the socket and the callbacks saw more; what
// reached the answer, by the callbacks alone.
void count_bytes(Exchange& exchange, bool alone) {
    const Transfer& transfer = exchange.transfer;
    const unsigned long long by_callbacks = transfer.seen - exchange.seen_checked;
    const unsigned long long received_by_callbacks = transfer.seen_received - exchange.seen_received_checked;
    exchange.seen_checked = transfer.seen;
    exchange.seen_received_checked = transfer.seen_received;
    curl_socket_t socket = CURL_SOCKET_BAD;
    SocketBytes by_socket;
    const std::optional<SocketBytes> bytes = socket_bytes(exchange.handle.get(), transfer.opened, socket);
    if (bytes) {
        if (alone && socket == exchange.socket && bytes->moved >= exchange.socket_bytes &&
            bytes->received >= exchange.socket_received)
            by_socket = {bytes->moved - exchange.socket_bytes, bytes->received - exchange.socket_received};
        exchange.socket = socket;
        exchange.socket_bytes = bytes->moved;
        exchange.socket_received = bytes->received;
    }
    exchange.counts.moved += std::max(by_callbacks, by_socket.moved);
    exchange.counts.received += std::max(received_by_callbacks, by_socket.received);
    exchange.counts.answer = transfer.seen;
}

TransportError exchange_failure(const Exchange& exchange, const std::string& text, bool unsent, bool dropped_read) {
    const std::string shown = hide_token(exchange.first_url, exchange.request.token, Holding::address);
    return TransportError(exchange.request.method + " " + shown + ": " + text, unsent, dropped_read);
}

bool went_multiplexed(const Exchange& exchange) {
    long version = 0;
    return curl().easy_getinfo(exchange.handle.get(), CURLINFO_HTTP_VERSION, &version) == CURLE_OK &&
           version == CURL_HTTP_VERSION_2_0;
}

namespace {

// Whether the failed exchange proves that its request never left: the connection was not made or,
// for TLS, its handshake did not finish; the request goes out only after both.
bool never_sent(CURL* handle, CURLcode code) {
    if (code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT)
        return true;
    curl_off_t connected = 0;
    curl_off_t handshaken = 0;
    char* scheme = nullptr;
    if (curl().easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connected) != CURLE_OK ||
        curl().easy_getinfo(handle, CURLINFO_APPCONNECT_TIME_T, &handshaken) != CURLE_OK ||
        curl().easy_getinfo(handle, CURLINFO_SCHEME, &scheme) != CURLE_OK)
        return false;
    const bool tls = scheme != nullptr && (std::string_view(scheme) == "HTTPS" || std::string_view(scheme) == "https");
    return connected == 0 || (tls && handshaken == 0);
}

}  // namespace

// Where a 3xx answer points, as an absolute address; empty when it names nowhere.
std::string redirect_target(CURL* handle) {
    char* target = nullptr;
    curl().easy_getinfo(handle, CURLINFO_REDIRECT_URL, &target);
    return target != nullptr ? target : "";
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The exchange's outcome once libcurl has finished it with `code`.
Completion finish(Exchange& exchange, CURLcode code) {
    Completion done{exchange.id, {}, nullptr};
    if (code != CURLE_OK) {
        done.failure = std::make_exception_ptr(
            exchange_failure(exchange, failure_text(exchange, code), never_sent(exchange.handle.get(), code),
                             !exchange.request.is_write() && (code == CURLE_HTTP2_STREAM || code == CURLE_HTTP2)));
        return done;
    }
    HttpResponse& response = exchange.transfer.response;
    curl().easy_getinfo(exchange.handle.get(), CURLINFO_RESPONSE_CODE, &response.status);
    if (response.status >= 300 && response.status < 400) response.location = redirect_target(exchange.handle.get());
    done.response = std::move(response);
    std::string& body = done.response.body;
    if (body.capacity() < body.size() + kAnswerPadding) body.reserve(body.size() + kAnswerPadding);
    return done;
}
