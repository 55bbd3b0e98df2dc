#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <stdexcept>

#include "api/http_request.h"
#include "api/http_response.h"
#include "api/protocol_memory.h"

// A network failure or time-out: the attempt could not be completed. Its message never holds a
// token (the transport names the masked address).
class TransportError : public std::runtime_error {
public:
    explicit TransportError(const std::string& message, bool unsent = false, bool dropped_read = false)
        : std::runtime_error(message), unsent(unsent), dropped_read(dropped_read) {}
    // The failure proves that the request never reached the service: no connection (or, for TLS,
    // no finished handshake) was made, so not a byte of the request went out.
    bool unsent;
    // A read whose HTTP/2 stream was reset or cut by a GOAWAY: it may go again.
    bool dropped_read;
};

// A request started with `submit` that has ended: its response, or the failure that ended it.
struct Completion {
    size_t id = 0;
    HttpResponse response;
    std::exception_ptr failure;
};

// HTTP exchanges. No state of an exchange is carried into the next but the open connections.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse send(const HttpRequest& request) = 0;

    // Exchanges side by side: `submit` starts one, `wait` gives back the next that has ended, in
    // whatever order they end. This default runs each at once, when it is submitted.
    virtual void submit(size_t id, const HttpRequest& request);
    virtual Completion wait();
    // Drops every exchange still under way.
    virtual void abandon();
    // Whether the latest exchange that ended went over HTTP/2, where many requests share one
    // connection.
    virtual bool multiplexing() const { return false; }

private:
    std::deque<Completion> done_;
};

// The libcurl transport. Creating it costs nothing: libcurl is initialised on the first send.
// `memory`, when given, is asked and told which HTTPS services answer in HTTP/1.1.
std::unique_ptr<HttpTransport> make_curl_transport(std::unique_ptr<ProtocolMemory> memory = nullptr);
