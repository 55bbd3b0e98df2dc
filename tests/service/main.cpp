// fake_service <port>: serves a generated code-hosting data set on 127.0.0.1:<port> until killed.
// Port 0 picks a free one. "listening on <port>" is printed once requests are accepted.

#include <httplib.h>

#include <iostream>
#include <string>

#include "code_host.h"

int main(int argc, char** argv) {
    int port = -1;
    try {
        if (argc == 2) port = std::stoi(argv[1]);
    } catch (const std::exception&) {
    }
    if (port < 0 || port > 65535) {
        std::cerr << "usage: fake_service <port>\n";
        return 2;
    }
    CodeHost host(make_data_set());
    httplib::Server server;
    host.install(server);
    if (port == 0) port = server.bind_to_any_port("127.0.0.1");
    else if (!server.bind_to_port("127.0.0.1", port)) port = -1;
    if (port <= 0) {
        std::cerr << "fake_service: cannot listen on 127.0.0.1:" << argv[1] << "\n";
        return 1;
    }
    std::cout << "listening on " << port << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}
