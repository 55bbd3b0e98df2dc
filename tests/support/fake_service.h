#pragma once

// A fake code-hosting service on 127.0.0.1 for end-to-end tests: canned answers per method and
// address, and a recording of every request exactly as received.

#include <map>
#include <memory>
#include <string>
#include <vector>

struct CannedResponse {
    int status = 200;
    std::string body;
    int delay_ms = 0;          // wait before answering (time-out tests)
    bool drop = false;         // close the connection without an answer
    std::map<std::string, std::string> headers;  // extra response headers
};

struct RecordedRequest {
    std::string method;
    std::string target;  // raw request target: path and query exactly as received
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // as received, in order

    bool has_header(const std::string& name) const;      // case-insensitive name
    std::string header(const std::string& name) const;   // "" when absent
};

class FakeService {
public:
    FakeService();   // starts listening on 127.0.0.1 at a free port
    ~FakeService();  // stops

    int port() const;
    std::string base_url() const;  // "http://127.0.0.1:<port>"

    // Answers for `method` at `target`: served in order, the last one repeating. `target` is either
    // a path with its query (matched exactly first) or a bare path (matches any query).
    void on(const std::string& method, const std::string& target, std::vector<CannedResponse> answers);
    void on(const std::string& method, const std::string& target, const std::string& json_body, int status = 200);

    // Everything received so far, in order. Unscripted requests are answered 404 {"message":"Not Found"}.
    std::vector<RecordedRequest> requests() const;
    // The most requests that were being answered at the same time.
    int most_concurrent() const;
    // The next `count` connections are closed before their request is read: the client may have
    // written it, but the service never reads it. They are counted, not recorded.
    void drop_unread(int count);
    // The connections accepted so far, those dropped unread included.
    int connections() const;
    void clear_requests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
