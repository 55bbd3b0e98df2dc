#pragma once

// An in-memory HTTP transport for command tests: canned replies, every request recorded.

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "api/requests_api.h"

class FakeTransport : public HttpTransport {
public:
    struct Reply {
        long status = 200;
        std::string reason = "OK";
        std::string body;
        // The totals the answer announces (HttpResponse), none when empty.
        std::string total_count = {};
        std::string total_pages = {};
    };

    // Replies for "METHOD url", served in order; the last one repeats. A url without "?" also
    // matches any request to that address with a query, when no exact entry exists.
    void on(const std::string& method, const std::string& url, std::vector<Reply> replies) {
        routes_[method + " " + url] = std::deque<Reply>(replies.begin(), replies.end());
    }
    void on(const std::string& method, const std::string& url, const std::string& body) {
        on(method, url, std::vector<Reply>{Reply{200, "OK", body}});
    }

    // A reply whose status is kNetworkFailure fails the exchange itself, its reason the message.
    static constexpr long kNetworkFailure = -1;

    HttpResponse send(const HttpRequest& request) override {
        sent.push_back(request);
        auto it = routes_.find(request.method + " " + request.url);
        if (it == routes_.end()) {
            const auto q = request.url.find('?');
            it = routes_.find(request.method + " " + request.url.substr(0, q));
        }
        if (it == routes_.end() || it->second.empty()) return HttpResponse{404, "Not Found", "{}"};
        Reply reply = it->second.front();
        if (it->second.size() > 1) it->second.pop_front();
        if (reply.status == kNetworkFailure) throw TransportError(reply.reason);
        HttpResponse response{reply.status, reply.reason, reply.body};
        response.total_count = reply.total_count;
        response.total_pages = reply.total_pages;
        return response;
    }

    std::vector<HttpRequest> sent;

private:
    std::map<std::string, std::deque<Reply>> routes_;
};
