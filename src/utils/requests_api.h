#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "utils/json_text.h"
#include "utils/read_conf_yaml.h"

struct HttpRequest {
    std::string method;  // GET, POST, PATCH, PUT
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool has_body = false;
    double timeout = 0;  // seconds, for connecting and for each wait for data
};

struct HttpResponse {
    long status = 0;
    std::string reason;
    std::string body;
};

// A network failure or time-out: the attempt could not be completed. Its message never holds a
// token (the transport names the masked address).
class TransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One HTTP exchange per call; nothing is kept between calls.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse send(const HttpRequest& request) = 0;
};

// The libcurl transport. Creating it costs nothing: libcurl is initialised on the first send.
std::unique_ptr<HttpTransport> make_curl_transport();

// The address with every "access_token=" value replaced by "***" (all of the noted token, even
// when it holds "&").
std::string mask_address(const std::string& address);

class RequestsApi {
public:
    // Reads headers, requests/retry_times and requests/timeout from the service profile.
    RequestsApi(const ReadConfYaml& conf, std::unique_ptr<HttpTransport> transport);

    Json requests_get(const std::string& address);
    // A text `data` is sent unchanged; anything else as its compact JSON text.
    std::string requests_post(const std::string& address, const Json& data);
    std::string requests_patch(const std::string& address, const Json& data);
    std::string requests_put(const std::string& address, const Json& data);

    static std::string decode_auth(const std::string& auth);

private:
    std::string write_request(const std::string& method, const std::string& address, const Json& data);

    std::vector<std::pair<std::string, std::string>> headers_;
    long long times_;
    double timeout_;
    std::unique_ptr<HttpTransport> transport_;
};
