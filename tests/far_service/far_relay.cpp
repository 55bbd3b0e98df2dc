// The far service's relay, as a program of its own: it delays every byte by half a round trip
// each way, and a new connection's first bytes from the client by one round trip more, as TCP's
// handshake does. Its timers are exact to the microsecond (a timerfd), and a chunk costs it a few
// microseconds, so that what is measured through it is the distance and the ends, not the relay.
//
//     far_relay TARGET_PORT RTT_MS [GAPS_FILE]
//
// With GAPS_FILE, a line for each connection is appended to it when the client's first bytes
// arrive: the microseconds since the connection was taken, which is what the client spent between
// its TCP handshake and its first bytes (on loopback the handshake itself is at once).
// Listens on a free port of 127.0.0.1 and prints "listening on PORT"; each connection is relayed to
// 127.0.0.1:TARGET_PORT. Ends when its standard input closes (its parent is gone).

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <list>
#include <string>
#include <time.h>

namespace {

using Nanos = int64_t;

Nanos now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return Nanos{t.tv_sec} * 1000000000 + t.tv_nsec;
}

struct Chunk {
    Nanos due;
    std::string bytes;  // empty: the end of the stream
    size_t sent = 0;
};

// One direction of a relayed connection: what was read from `from`, waiting to be written to `to`.
struct Direction {
    int from = -1;
    int to = -1;
    Nanos first_delay = 0;
    Nanos delay = 0;
    bool started = false;
    bool read_done = false;
    bool write_done = false;
    Nanos last_due = 0;
    std::deque<Chunk> queue;
    Nanos opened = 0;
    FILE* gaps = nullptr;  // where the time to the first bytes goes, when they are the client's

    void take(std::string bytes) {
        if (!started && gaps != nullptr) {
            std::fprintf(gaps, "%lld\n", static_cast<long long>((now() - opened) / 1000));
            std::fflush(gaps);
        }
        // Nothing overtakes what was read before it.
        const Nanos due = std::max(now() + (started ? delay : first_delay), last_due);
        started = true;
        last_due = due;
        queue.push_back(Chunk{due, std::move(bytes)});
    }
};

struct Pair {
    Direction up;    // client to front
    Direction down;  // front to client
    bool done() const { return up.write_done && down.write_done; }
};

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void set_nodelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int connect_to(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

// Reads what `d.from` has; false once nothing more will come from it.
void read_side(Direction& d) {
    char buffer[65536];
    while (!d.read_done) {
        const ssize_t got = read(d.from, buffer, sizeof buffer);
        if (got > 0) {
            d.take(std::string(buffer, static_cast<size_t>(got)));
        } else if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        } else {
            d.read_done = true;
            d.take("");
        }
    }
}

// Writes what is due; true when the socket took all it could and more waits.
bool write_side(Direction& d, Nanos at) {
    while (!d.write_done && !d.queue.empty() && d.queue.front().due <= at) {
        Chunk& chunk = d.queue.front();
        if (chunk.bytes.empty()) {
            shutdown(d.to, SHUT_WR);
            d.write_done = true;
            d.queue.clear();
            return false;
        }
        const ssize_t put = write(d.to, chunk.bytes.data() + chunk.sent, chunk.bytes.size() - chunk.sent);
        if (put < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        if (put < 0) {  // the other end is gone: nothing more goes either way
            d.write_done = true;
            d.queue.clear();
            return false;
        }
        chunk.sent += static_cast<size_t>(put);
        if (chunk.sent == chunk.bytes.size()) d.queue.pop_front();
    }
    return false;
}

void watch(int epoll, int fd, uint32_t events, void* tag, bool added) {
    epoll_event event{};
    event.events = events;
    event.data.ptr = tag;
    epoll_ctl(epoll, added ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: far_relay TARGET_PORT RTT_MS [GAPS_FILE]\n");
        return 2;
    }
    FILE* gaps = argc == 4 ? std::fopen(argv[3], "a") : nullptr;
    signal(SIGPIPE, SIG_IGN);
    const int target = std::atoi(argv[1]);
    const Nanos half = static_cast<Nanos>(std::atof(argv[2]) * 1e6 / 2);

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 128) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::perror("far_relay");
        return 1;
    }
    std::printf("listening on %d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    const int epoll = epoll_create1(0);
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK);
    static char listener_tag, timer_tag, stdin_tag;
    watch(epoll, listener, EPOLLIN, &listener_tag, false);
    watch(epoll, timer, EPOLLIN, &timer_tag, false);
    watch(epoll, STDIN_FILENO, EPOLLIN, &stdin_tag, false);
    std::list<Pair> pairs;

    while (true) {
        // The timer rings when the earliest waiting chunk is due.
        Nanos next = 0;
        for (const Pair& pair : pairs)
            for (const Direction* d : {&pair.up, &pair.down})
                if (!d->write_done && !d->queue.empty() && (next == 0 || d->queue.front().due < next))
                    next = d->queue.front().due;
        itimerspec when{};
        if (next != 0) {
            next = std::max<Nanos>(next, 1);
            when.it_value = {static_cast<time_t>(next / 1000000000), static_cast<long>(next % 1000000000)};
        }
        timerfd_settime(timer, TFD_TIMER_ABSTIME, &when, nullptr);

        epoll_event events[64];
        const int count = epoll_wait(epoll, events, 64, -1);
        for (int i = 0; i < count; ++i) {
            void* tag = events[i].data.ptr;
            if (tag == &stdin_tag) {
                char byte;
                if (read(STDIN_FILENO, &byte, 1) <= 0) return 0;
            } else if (tag == &timer_tag) {
                uint64_t rings;
                (void)!read(timer, &rings, sizeof rings);
            } else if (tag == &listener_tag) {
                const int client = accept(listener, nullptr, nullptr);
                if (client < 0) continue;
                const int front = connect_to(target);
                if (front < 0) {
                    close(client);
                    continue;
                }
                for (const int fd : {client, front}) {
                    set_nonblocking(fd);
                    set_nodelay(fd);
                }
                Pair& pair = pairs.emplace_back();
                pair.up.from = pair.down.to = client;
                pair.up.to = pair.down.from = front;
                pair.up.first_delay = 3 * half;
                pair.down.first_delay = half;
                pair.up.delay = pair.down.delay = half;
                pair.up.opened = now();
                pair.up.gaps = gaps;
                watch(epoll, client, EPOLLIN, &pair.up, false);
                watch(epoll, front, EPOLLIN, &pair.down, false);
            } else {
                // Readable (or writable again): the direction that reads from the socket.
                read_side(*static_cast<Direction*>(tag));
            }
        }

        const Nanos at = now();
        for (auto it = pairs.begin(); it != pairs.end();) {
            for (Direction* d : {&it->up, &it->down}) {
                const bool blocked = write_side(*d, at);
                // A socket that took no more is watched for room as well; the tag of a socket is
                // the direction that reads from it.
                Direction* reader = d == &it->up ? &it->down : &it->up;
                watch(epoll, d->to, (reader->read_done ? 0u : EPOLLIN) | (blocked ? EPOLLOUT : 0u), reader, true);
            }
            if (it->done()) {
                close(it->up.from);
                close(it->up.to);
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
    }
}
