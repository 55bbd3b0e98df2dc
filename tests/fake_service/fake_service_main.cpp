// fake_service [--one-page-repos N] [--one-page-tiny N] [--paged-repos N] [--latency-ms N]
//              [--user-forks N | --only-forks N] [--comments N]
//              [--totals none|gitee|gitcode] [--totals-lie none|high|low|garbage] [--request-log FILE] <port>
// serves a generated code-hosting data set on 127.0.0.1:<port> until killed. Port 0 picks a free
// one. "listening on <port>" is printed once requests are accepted. With --one-page-repos, the organisation kestrune holds N generated
// repositories, all on its first page whatever per_page asks (later pages are empty): the large
// answer that the rendering benchmarks read. --request-log appends the target (path and query) of
// every request answered to FILE, one a line: what a benchmark replays with a reference client.
// --user-forks gives the user N forks (7 by default), each of a repository with pull requests;
// --only-forks N gives the user N such forks and no other repository.
// --comments N gives each issue and pull request N comments (3 by default).
// --totals announces the totals of every list in the headers of one service's form (none by
// default); --totals-lie makes them too high, too low or not numbers at all.
//
// fake_service --fault MODE <port> serves a hostile service instead: every connection gets the
// fault MODE (drip-body, drip-head, chunk-extension, huge-length, endless-chunked,
// huge-header-line, rate-limit-hour; see hostile_modes.h).

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>
#include <string>

#include "code_host.h"
#include "hostile_modes.h"
#include "totals.h"

namespace {

// Serves `body` as the first page of the organisation kestrune's repositories (later pages are
// empty), straight from the one copy: a large answer is neither copied nor built again per request,
// so that the time of a request is the time its bytes take.
void serve_first_page(httplib::Server& server, std::shared_ptr<const std::string> body) {
    server.Get("(?:/api/v5)?/orgs/kestrune/repos", [body](const httplib::Request& request, httplib::Response& response) {
        const bool first = !request.has_param("page") || request.get_param_value("page") == "1";
        if (!first) return response.set_content("[]", "application/json;charset=utf-8");
        response.set_content_provider(body->size(), "application/json;charset=utf-8",
                                      [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                          return sink.write(body->data() + offset, std::min(length, body->size() - offset));
                                      });
    });
}

// The answer is built once; serving it costs no more than sending its bytes.
void install_one_page_org(httplib::Server& server, long long count) {
    auto body = std::make_shared<std::string>("[");
    for (long long i = 0; i < count; ++i) {
        if (i > 0) *body += ',';
        *body += repository("kestrune", "bulk-" + std::to_string(i), i % 17 != 5, 1672531200 + i * 600).dump();
    }
    *body += ']';
    serve_first_page(server, body);
}

// --one-page-tiny N: the organisation kestrune answers its first page with N items that are the
// number 0, the smallest an item can be (the bound on memory per item of an answer).
void install_one_page_tiny(httplib::Server& server, long long count) {
    auto body = std::make_shared<std::string>("[");
    for (long long i = 0; i < count; ++i) *body += i > 0 ? ",0" : "0";
    *body += ']';
    serve_first_page(server, body);
}

// --paged-repos N: the organisation kestrune holds N generated repositories, served 100 to a page
// (the pages are built once, so that serving costs no more than sending their bytes).
void install_paged_org(httplib::Server& server, long long count) {
    auto pages = std::make_shared<std::vector<std::string>>();
    for (long long i = 0; i < count; ++i) {
        if (i % 100 == 0) pages->push_back("[");
        else pages->back() += ',';
        pages->back() += repository("kestrune", "paged-" + std::to_string(i), i % 17 != 5, 1672531200 + i * 600).dump();
    }
    for (std::string& page : *pages) page += ']';
    server.Get("(?:/api/v5)?/orgs/kestrune/repos", [pages, count](const httplib::Request& request, httplib::Response& response) {
        const long long page = request.has_param("page") ? std::atoll(request.get_param_value("page").c_str()) : 1;
        const bool held = page >= 1 && page <= static_cast<long long>(pages->size());
        announce_totals(response, count, 100);
        response.set_content(held ? (*pages)[page - 1] : std::string("[]"), "application/json;charset=utf-8");
    });
}

// --latency-ms N: a peer N milliseconds away. A new connection waits one round trip before its
// first answer, and every answer one more.
void install_latency(httplib::Server& server, int latency_ms) {
    auto seen = std::make_shared<std::pair<std::mutex, std::set<std::string>>>();
    server.set_pre_routing_handler([seen, latency_ms](const httplib::Request& request, httplib::Response&) {
        const std::string peer = request.remote_addr + ":" + std::to_string(request.remote_port);
        bool fresh = false;
        {
            std::lock_guard lock(seen->first);
            fresh = seen->second.insert(peer).second;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(latency_ms * (fresh ? 2 : 1)));
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

struct RequestLog {
    std::mutex mutex;
    std::FILE* file = nullptr;
    ~RequestLog() {
        if (file != nullptr) std::fclose(file);
    }
};

void install_request_log(httplib::Server& server, const std::string& path) {
    auto log = std::make_shared<RequestLog>();
    log->file = std::fopen(path.c_str(), "a");
    if (log->file == nullptr) throw std::runtime_error("cannot open " + path);
    server.set_logger([log](const httplib::Request& request, const httplib::Response&) {
        std::lock_guard lock(log->mutex);
        std::fprintf(log->file, "%s\n", request.target.c_str());
        std::fflush(log->file);
    });
}

// Serves the fault `mode` on 127.0.0.1:<port> (0: a free one), each connection on a thread of its own.
int serve_fault(const std::string& mode, int port) {
    const auto modes = hostile::fault_modes();
    if (std::find(modes.begin(), modes.end(), mode) == modes.end()) {
        std::cerr << "fake_service: no fault mode " << mode << "\n";
        return 2;
    }
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t size = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::cerr << "fake_service: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    std::cout << "listening on " << ntohs(address.sin_port) << std::endl;
    while (true) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::thread([mode, fd] {
            hostile::serve(mode, fd);
            close(fd);
        }).detach();
    }
}

}  // namespace

int main(int argc, char** argv) {
    int port = -1;
    long long one_page_repos = -1;
    long long one_page_tiny = -1;
    long long paged_repos = -1;
    int latency_ms = 0;
    std::string request_log;
    int user_forks = 7;
    bool forks_only = false;
    int comments = 3;
    if (argc == 4 && std::string(argv[1]) == "--fault") {
        try {
            return serve_fault(argv[2], std::stoi(argv[3]));
        } catch (const std::exception&) {
            std::cerr << "usage: fake_service --fault MODE <port>\n";
            return 2;
        }
    }
    try {
        int at = 1;
        for (; at + 1 < argc; at += 2) {
            const std::string option = argv[at];
            if (option == "--one-page-repos") one_page_repos = std::stoll(argv[at + 1]);
            else if (option == "--one-page-tiny") one_page_tiny = std::stoll(argv[at + 1]);
            else if (option == "--latency-ms") latency_ms = std::stoi(argv[at + 1]);
            else if (option == "--paged-repos") paged_repos = std::stoll(argv[at + 1]);
            else if (option == "--request-log") request_log = argv[at + 1];
            else if (option == "--user-forks") user_forks = std::stoi(argv[at + 1]);
            else if (option == "--only-forks") {
                user_forks = std::stoi(argv[at + 1]);
                forks_only = true;
            }
            else if (option == "--comments") comments = std::stoi(argv[at + 1]);
            else if (option == "--totals") totals_setting().form = argv[at + 1];
            else if (option == "--totals-lie") totals_setting().lie = argv[at + 1];
            else break;
        }
        const Totals& totals = totals_setting();
        const bool totals_known = (totals.form == "none" || totals.form == "gitee" || totals.form == "gitcode") &&
                                  (totals.lie == "none" || totals.lie == "high" || totals.lie == "low" ||
                                   totals.lie == "garbage");
        if (at == argc - 1 && latency_ms >= 0 && totals_known) port = std::stoi(argv[at]);
    } catch (const std::exception&) {
    }
    if (port < 0 || port > 65535) {
        std::cerr << "usage: fake_service [--one-page-repos N] [--paged-repos N] [--latency-ms N] [--user-forks N] "
                     "[--only-forks N] [--comments N] [--totals none|gitee|gitcode] [--totals-lie none|high|low|garbage] [--request-log FILE] <port>\n";
        return 2;
    }
    DataSet data = make_data_set(user_forks, forks_only);
    data.comments_per_item = std::max(0, comments);
    CodeHost host(std::move(data));
    httplib::Server server;
    // As web servers do: answers leave at once instead of waiting for the client's delayed
    // acknowledgement of the header lines (which cost a kept-alive connection some 40 ms an
    // answer), and a connection serves any number of requests.
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(100000);
    if (latency_ms > 0) install_latency(server, latency_ms);
    if (!request_log.empty()) {
        try {
            install_request_log(server, request_log);
        } catch (const std::exception& e) {
            std::cerr << "fake_service: " << e.what() << "\n";
            return 1;
        }
    }
    // Registered first, so it answers before the data set's own organisation route.
    if (one_page_repos >= 0) install_one_page_org(server, one_page_repos);
    if (one_page_tiny >= 0) install_one_page_tiny(server, one_page_tiny);
    if (paged_repos >= 0) install_paged_org(server, paged_repos);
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
