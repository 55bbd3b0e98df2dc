// fake_service [--one-page-repos N] <port>: serves a generated code-hosting data set on
// 127.0.0.1:<port> until killed. Port 0 picks a free one. "listening on <port>" is printed once
// requests are accepted. With --one-page-repos, the organisation kestrune holds N generated
// repositories, all on its first page whatever per_page asks (later pages are empty): the large
// answer that the rendering benchmarks read.

#include <httplib.h>

#include <iostream>
#include <string>

#include "code_host.h"

namespace {

// The answer is built once; serving it costs no more than sending its bytes.
void install_one_page_org(httplib::Server& server, long long count) {
    auto body = std::make_shared<std::string>("[");
    for (long long i = 0; i < count; ++i) {
        if (i > 0) *body += ',';
        *body += repository("kestrune", "bulk-" + std::to_string(i), i % 17 != 5, 1672531200 + i * 600).dump();
    }
    *body += ']';
    server.Get("(?:/api/v5)?/orgs/kestrune/repos", [body](const httplib::Request& request, httplib::Response& response) {
        const bool first = !request.has_param("page") || request.get_param_value("page") == "1";
        response.set_content(first ? *body : std::string("[]"), "application/json;charset=utf-8");
    });
}

}  // namespace

int main(int argc, char** argv) {
    int port = -1;
    long long one_page_repos = -1;
    try {
        if (argc == 4 && std::string(argv[1]) == "--one-page-repos") one_page_repos = std::stoll(argv[2]);
        if (argc == 2 || (argc == 4 && one_page_repos >= 0)) port = std::stoi(argv[argc - 1]);
    } catch (const std::exception&) {
    }
    if (port < 0 || port > 65535) {
        std::cerr << "usage: fake_service [--one-page-repos N] <port>\n";
        return 2;
    }
    CodeHost host(make_data_set());
    httplib::Server server;
    // Registered first, so it answers before the data set's own organisation route.
    if (one_page_repos >= 0) install_one_page_org(server, one_page_repos);
    host.install(server);
    if (port == 0) port = server.bind_to_any_port("127.0.0.1");
    else if (!server.bind_to_port("127.0.0.1", port)) port = -1;
    if (port <= 0) {
        std::cerr << "fake_service: cannot listen on 127.0.0.1:" << argv[argc - 1] << "\n";
        return 1;
    }
    std::cout << "listening on " << port << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}
