/*
 * Runs an httplib server on its own thread, answering from scripted routes and logging what
 * arrives. A connection is claimed in Queue::enqueue on the accepting thread, then a pool worker
 * performs a pending unread drop, fills t_connection and lets httplib call handle, which records
 * the request, picks its answer, waits and then replies or drops. The test thread scripts and
 * reads the same routes, log and counters, so these are accessed under Impl's mutex. A route has
 * to be set with on() before its request arrives, or the client gets a 404.
 */
#include "fake_service.h"

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

// httplib hands a request to its handler parsed, with the header fields sorted by name and without
// the socket. To record the fields in the order the client sent them and to drop a connection, the
// service claims each accepted socket when httplib queues it, and the worker thread peeks at the
// request head before httplib reads it. Each connection carries one request, so the peeked head
// belongs to the request the handler sees.

namespace {

struct Connection {
    int fd = -1;
    std::string head;  // the raw request line and header fields
};

// Carries the claimed socket and its head from the queue's task to record and drop_connection,
// which httplib calls further down on the same worker thread. Being per thread, it needs no lock.
thread_local Connection t_connection;

int port_of(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// The peer port of `fd` when it is a connection accepted on `port`, else -1.
int accepted_peer_port(int fd, int port) {
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t local_size = sizeof local;
    socklen_t peer_size = sizeof peer;
    // This fails for descriptors that are not sockets, such as open files and pipes, which rules
    // them out.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0) return -1;
    if (port_of(local) != port) return -1;
    // The listening socket has the right local port too, but it has no peer, so it is rejected
    // here.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) return -1;
    return port_of(peer);
}

// Polls until the blank line that ends the head has arrived, and returns the head without it. An
// empty result means the head did not arrive within two seconds, did not fit in 64 KiB, or the
// connection failed; record then falls back to the sorted fields.
std::string peek_head(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::string buffer(64 * 1024, '\0');
    while (std::chrono::steady_clock::now() < deadline) {
        // MSG_PEEK leaves the bytes queued for httplib to read again, and MSG_DONTWAIT keeps a
        // silent client from holding the loop past its deadline.
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_PEEK | MSG_DONTWAIT);
        if (n == 0) return "";
        if (n > 0) {
            const size_t end = std::string_view(buffer.data(), static_cast<size_t>(n)).find("\r\n\r\n");
            if (end != std::string_view::npos) return buffer.substr(0, end);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            // A descriptor already replaced by /dev/null ends up here at once, because recv fails
            // on something that is not a socket.
            return "";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return "";
}

std::string trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// The header fields of a peeked head, when the head is that of `request`.
std::vector<std::pair<std::string, std::string>> fields_in_order(const std::string& head,
                                                                  const httplib::Request& request) {
    std::vector<std::pair<std::string, std::string>> fields;
    size_t line_end = head.find("\r\n");
    // A request line that differs, or an empty head, gives no fields, so one request is not
    // recorded with the header fields of another.
    if (head.substr(0, line_end) != request.method + " " + request.target + " " + request.version) return fields;
    while (line_end != std::string::npos) {
        const size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        // The last field has no line end after it. For "GET / HTTP/1.1\r\nHost: a", line_end is 14
        // and start 16; the next search finds nothing, so the rest, "Host: a", is taken and the
        // loop ends.
        const std::string line = head.substr(start, line_end == std::string::npos ? line_end : line_end - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) fields.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
    }
    return fields;
}

// httplib's sorted fields, less the ones it adds about the socket itself.
std::vector<std::pair<std::string, std::string>> fields_sorted(const httplib::Request& request) {
    static const std::set<std::string> kAdded = {"LOCAL_ADDR", "LOCAL_PORT", "REMOTE_ADDR", "REMOTE_PORT"};
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& [name, value] : request.headers)
        if (!kAdded.count(name)) fields.emplace_back(name, value);
    return fields;
}

bool same_name(const std::string& a, const std::string& b) {
    // Given both ends, std::equal returns false for names of different lengths. The casts matter
    // because tolower is undefined for negative char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

struct Route {
    std::vector<CannedResponse> answers;
    size_t next = 0;

    // The index stops at the last answer: with answers A and B, successive calls give A, B, B. The
    // caller holds Impl's mutex, so simultaneous requests take successive answers.
    CannedResponse take() {
        const CannedResponse answer = answers.at(std::min(next, answers.size() - 1));
        if (next + 1 < answers.size()) ++next;
        return answer;
    }
};

}  // namespace

bool RecordedRequest::has_header(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& field) { return same_name(field.first, name); });
}

// When a field occurs more than once, the first one in recorded order wins.
std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [field, value] : headers)
        if (same_name(field, name)) return value;
    return "";
}

struct FakeService::Impl {
    httplib::Server server;
    std::thread thread;
    int port = -1;
    int null_fd = -1;

    mutable std::mutex mutex;
    std::condition_variable stopping_cv;
    bool stopping = false;
    std::map<std::string, Route> routes;
    std::vector<RecordedRequest> recorded;
    std::set<std::pair<int, int>> claimed;  // (fd, peer port) of the connections being served

    // The queue of accepted connections: claims each one and peeks at its head before httplib.
    class Queue : public httplib::TaskQueue {
    public:
        explicit Queue(Impl& impl) : impl_(impl), pool_(8) {}
        void enqueue(std::function<void()> fn) override {
            // Claiming happens here, on the accepting thread, and not in the task: once several
            // connections wait in the pool, a worker could not tell which socket belongs to its
            // fn.
            const auto connection = impl_.claim_new_connection();
            pool_.enqueue([this, connection, fn = std::move(fn)] {
                // httplib then reads /dev/null: a closed connection, no request.
                if (connection.first >= 0 && impl_.take_unread_drop()) dup3(impl_.null_fd, connection.first, O_CLOEXEC);
                t_connection = {connection.first, connection.first >= 0 ? peek_head(connection.first) : ""};
                fn();
                t_connection = {};
                // httplib closes the socket within fn, so its number may be in use again before
                // this runs. The peer port in the key keeps the new connection's claim apart from
                // this one.
                impl_.release(connection);
            });
        }
        void shutdown() override { pool_.shutdown(); }

    private:
        Impl& impl_;
        // With eight workers, at most eight requests are answered at once, which also bounds what
        // most_concurrent can report.
        httplib::ThreadPool pool_;
    };

    int accepted = 0;
    int unread_drops = 0;

    bool take_unread_drop() {
        std::lock_guard lock(mutex);
        if (unread_drops == 0) return false;
        --unread_drops;
        return true;
    }

    // Finds the socket httplib has just accepted by scanning the process's open descriptors for a
    // connection on this port that is not yet claimed. If none is found, the connection is still
    // counted and served, but without a peeked head and without the ability to be dropped.
    std::pair<int, int> claim_new_connection() {
        std::lock_guard lock(mutex);
        ++accepted;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            int fd = -1;
            try {
                fd = std::stoi(entry.path().filename().string());
            } catch (const std::exception&) {
                continue;
            }
            const int peer = accepted_peer_port(fd, port);
            if (peer >= 0 && claimed.insert({fd, peer}).second) return {fd, peer};
        }
        return {-1, -1};
    }

    void release(const std::pair<int, int>& connection) {
        std::lock_guard lock(mutex);
        claimed.erase(connection);
    }

    CannedResponse answer_for(const std::string& method, const std::string& target) {
        std::lock_guard lock(mutex);
        auto route = routes.find(method + " " + target);
        // The bare path is tried second, so "/a?page=2" uses its own route if there is one and
        // otherwise that of "/a".
        if (route == routes.end()) route = routes.find(method + " " + target.substr(0, target.find('?')));
        if (route == routes.end()) {
            CannedResponse not_found;
            not_found.status = 404;
            not_found.body = R"({"message":"Not Found"})";
            return not_found;
        }
        return route->second.take();
    }

    void record(const httplib::Request& request) {
        RecordedRequest entry{request.method, request.target, request.body, {}};
        entry.headers = fields_in_order(t_connection.head, request);
        if (entry.headers.empty()) entry.headers = fields_sorted(request);
        std::lock_guard lock(mutex);
        recorded.push_back(std::move(entry));
    }

    // Waits out a delay, cut short when the service stops.
    void wait(int delay_ms) {
        std::unique_lock lock(mutex);
        // The mutex is released while waiting, so other requests proceed. The predicate also ends
        // the wait at once if stopping was set before it began.
        stopping_cv.wait_for(lock, std::chrono::milliseconds(delay_ms), [this] { return stopping; });
    }

    // Closes the client's connection without an answer. The socket's number now refers to
    // /dev/null, so httplib's later writes and its close stay harmless.
    static void drop_connection(int null_fd) {
        if (t_connection.fd < 0) throw std::runtime_error("the fake service cannot drop this connection");
        // dup3 closes the socket and reuses its number in one step, leaving no moment in which
        // another thread could be given that number.
        dup3(null_fd, t_connection.fd, O_CLOEXEC);
    }

    int answering = 0;
    int most_answering = 0;

    // Counts the requests being answered, for tests of how many a client has open at once.
    struct Answering {
        explicit Answering(Impl& impl) : impl_(impl) {
            std::lock_guard lock(impl_.mutex);
            impl_.most_answering = std::max(impl_.most_answering, ++impl_.answering);
        }
        ~Answering() {
            std::lock_guard lock(impl_.mutex);
            --impl_.answering;
        }
        Impl& impl_;
    };

    void handle(const httplib::Request& request, httplib::Response& response) {
        // Declared first, so the count covers the delay and is lowered on each way out, including
        // a drop or an exception.
        const Answering answering_now(*this);
        // Recording comes before the wait, so a test can see a request whose answer is still
        // delayed.
        record(request);
        const CannedResponse answer = answer_for(request.method, request.target);
        if (answer.delay_ms > 0) wait(answer.delay_ms);
        if (answer.drop) return drop_connection(null_fd);
        response.status = answer.status;
        std::string content_type = "application/json";
        for (const auto& [name, value] : answer.headers) {
            // The content type is kept apart from the other headers because set_content writes
            // that field itself.
            if (same_name(name, "Content-Type")) content_type = value;
            else response.set_header(name, value);
        }
        if (!answer.body.empty()) response.set_content(answer.body, content_type);
    }
};

FakeService::FakeService() : impl_(std::make_unique<Impl>()) {
    Impl& impl = *impl_;
    impl.null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    const auto handler = [&impl](const httplib::Request& request, httplib::Response& response) {
        impl.handle(request, response);
    };
    // One handler takes every path, so requests without a route are recorded too.
    impl.server.Get(".*", handler).Post(".*", handler).Patch(".*", handler).Put(".*", handler).Delete(".*", handler);
    // One request per connection is what ties the peeked head to its request; a second one would
    // be compared with the first one's head.
    impl.server.set_keep_alive_max_count(1);
    impl.server.new_task_queue = [&impl] { return new Impl::Queue(impl); };
    // The port must be known before the thread starts, since claim_new_connection compares sockets
    // with it.
    impl.port = impl.server.bind_to_any_port("127.0.0.1");
    if (impl.port <= 0) throw std::runtime_error("the fake service cannot bind a port on 127.0.0.1");
    impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
    // The socket already listens; waiting for the accept loop makes the stop in the destructor safe.
    while (!impl.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeService::~FakeService() {
    {
        // Setting the flag under the mutex prevents a handler from checking it, missing the
        // notification and then sleeping out its full delay.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->stopping_cv.notify_all();
    impl_->server.stop();
    // null_fd may be closed only after this join, as workers still duplicate it when they drop
    // connections.
    impl_->thread.join();
    if (impl_->null_fd >= 0) close(impl_->null_fd);
}

int FakeService::port() const { return impl_->port; }

std::string FakeService::base_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void FakeService::on(const std::string& method, const std::string& target, std::vector<CannedResponse> answers) {
    if (answers.empty()) throw std::invalid_argument("FakeService::on needs at least one answer");
    std::lock_guard lock(impl_->mutex);
    // Scripting the same method and target again replaces the route and starts from its first
    // answer.
    impl_->routes[method + " " + target] = Route{std::move(answers)};
}

void FakeService::on(const std::string& method, const std::string& target, const std::string& json_body,
                     int status) {
    CannedResponse answer;
    answer.status = status;
    answer.body = json_body;
    on(method, target, std::vector<CannedResponse>{answer});
}

std::vector<RecordedRequest> FakeService::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->recorded;
}

void FakeService::clear_requests() {
    std::lock_guard lock(impl_->mutex);
    // Only the log is emptied; routes keep their position and the connection and concurrency
    // counts stay.
    impl_->recorded.clear();
}

int FakeService::most_concurrent() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->most_answering;
}

void FakeService::drop_unread(int count) {
    std::lock_guard lock(impl_->mutex);
    // The count is set, not added: two calls with 2 leave two drops pending, and 0 cancels those
    // left.
    impl_->unread_drops = count;
}

int FakeService::connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->accepted;
}
