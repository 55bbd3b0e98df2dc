/*
 * Plays a misbehaving HTTP server on one connected socket. serve looks the mode up in a table of
 * functions, and the chosen function reads a request with read_request and then answers it slowly,
 * endlessly or with an oversized part. The senders stop as soon as a send fails, which is how a
 * departed client ends a mode early. The socket stays open when serve returns, so closing it is
 * the caller's job.
 */
#include "hostile_modes.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace hostile {

namespace {

// Stops before the blank line that ends a head, so that each mode can add its own fields.
const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";

// Sends `bytes` one at a time, a second apart, until the client goes away (at most 100).
void drip(int fd, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size() && i < 100; ++i) {
        if (::send(fd, &bytes[i], 1, MSG_NOSIGNAL) != 1) return;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

// Sends `piece` ten times a second, at most `ticks` times, until the client goes away.
void trickle(int fd, const std::string& piece, int ticks) {
    for (int i = 0; i < ticks; ++i) {
        if (!send_all(fd, piece)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Sends `count` blanks in pieces of 64 KiB until the client goes away.
void flood(int fd, unsigned long long count) {
    const std::string piece(64 << 10, ' ');
    // Whole pieces are sent, so a count that is no multiple of 64 KiB is rounded up.
    for (unsigned long long sent = 0; sent < count; sent += piece.size())
        if (!send_all(fd, piece)) return;
}

const std::map<std::string, std::function<void(int)>>& catalogue() {
    static const std::map<std::string, std::function<void(int)>> modes = {
        {"drip-body",
         [](int fd) {
             read_request(fd);
             send_all(fd, kHead + "Content-Length: 100\r\n\r\n");
             // The body is 1 + 98 + 1 = 100 bytes, matching both the announced length and the
             // limit in drip, so it completes after about 100 seconds.
             drip(fd, "[" + std::string(98, ' ') + "]");
         }},
        {"drip-head",
         [](int fd) {
             read_request(fd);
             // 57 bytes come before the first x, so the limit of 100 in drip stops after 43 of
             // them and the head never ends.
             drip(fd, kHead + "X-Slow: " + std::string(80, 'x') + "\r\n\r\n[]");
         }},
        {"chunk-extension",
         [](int fd) {
             read_request(fd);
             send_all(fd, kHead + "Transfer-Encoding: chunked\r\n\r\n1;x=");
             // 160 bytes ten times a second for 600 ticks makes 1.6 KB/s for a minute, with no
             // line end to close the extension.
             trickle(fd, std::string(160, 'a'), 600);
         }},
        {"huge-length",
         [](int fd) {
             read_request(fd);
             // 4294967296 is 2^32, one more than an unsigned 32-bit length can hold; flood then
             // delivers only 64 MiB of it.
             send_all(fd, kHead + "Content-Length: 4294967296\r\n\r\n[");
             flood(fd, 64 << 20);
         }},
        {"endless-chunked",
         [](int fd) {
             read_request(fd);
             send_all(fd, kHead + "Transfer-Encoding: chunked\r\n\r\n");
             // Each chunk is well formed, 0x10000 = 65536 bytes, but the zero-size chunk that
             // would end the body is never sent.
             const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
             for (int i = 0; i < 1024; ++i)
                 if (!send_all(fd, chunk)) return;
         }},
        {"huge-header-line",
         [](int fd) {
             read_request(fd);
             send_all(fd, kHead + "X-Huge: ");
             flood(fd, 1 << 20);
         }},
        {"rate-limit-hour",
         [](int fd) {
             // Loops so that a client retrying on the same connection gets the same answer each
             // time.
             while (!read_request(fd).empty())
                 if (!send_all(fd, answer(429, "Too Many Requests", "{}", {"Retry-After: 3600"}))) return;
         }},
    };
    return modes;
}

}  // namespace

// Must name the same modes as the catalogue, whose map would give them in alphabetical order
// instead.
std::vector<std::string> fault_modes() {
    return {"drip-body", "drip-head", "chunk-extension", "huge-length", "endless-chunked", "huge-header-line", "rate-limit-hour"};
}

void serve(const std::string& mode, int fd) {
    const auto found = catalogue().find(mode);
    if (found != catalogue().end()) return found->second(fd);
    if (!read_request(fd).empty()) send_all(fd, answer(404, "Not Found", R"({"message": "no such mode"})"));
}

// Reads a byte at a time so that nothing of a following request on the connection is consumed. A
// client that closes within the head gives "", one that closes within the body gives the part
// received.
std::string read_request(int fd) {
    std::string request;
    char byte;
    while (request.find("\r\n\r\n") == std::string::npos && recv(fd, &byte, 1, 0) == 1) request += byte;
    if (request.find("\r\n\r\n") == std::string::npos) return "";
    std::string lower = request;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const size_t at = lower.find("content-length:");
    // "content-length:" has 15 characters, and stoul skips the blanks after it.
    size_t length = at == std::string::npos ? 0 : std::stoul(request.substr(at + 15));
    for (; length > 0 && recv(fd, &byte, 1, 0) == 1; --length) request += byte;
    return request;
}

// Loops because send may accept only part of the bytes. MSG_NOSIGNAL turns a closed connection
// into an error return instead of a SIGPIPE that would kill the process.
bool send_all(int fd, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// `close` only adds the header field; the connection itself is left open.
std::string answer(int status, const std::string& reason, const std::string& body,
                   const std::vector<std::string>& fields, bool close) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    for (const auto& field : fields) text += field + "\r\n";
    text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    if (close) text += "Connection: close\r\n";
    return text + "\r\n" + body;
}

}  // namespace hostile
