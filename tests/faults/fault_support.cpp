/*
 * Runs loopback servers that a test can make misbehave, and checks how the program reports the
 * failure. Both services bind a free port, then serve one connection at a time on a thread of
 * their own, taking each from the same poll on the listening socket and a stop pipe. The plain one
 * hands the connection to the test's script; the TLS one attempts a handshake and records what
 * follows, without answering. What was received is shared with the test's thread under a mutex,
 * and the counters are atomic. A destructor writes to the pipe and joins the thread before it
 * closes any descriptor.
 */
#include "fault_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace faults {

namespace {

// A listening socket on 127.0.0.1 at a free port.
int listen_on_loopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port is still 0 at the bind, so the kernel picks a free one; getsockname then overwrites
    // the address with the port chosen.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    port = ntohs(address.sin_port);
    return fd;
}

// Waits for a connection or for the stop signal; -1 on stop.
int next_connection(int listen_fd, int stop_fd) {
    while (true) {
        pollfd fds[2] = {{listen_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // The stop is looked at before the listening socket, so waiting clients cannot delay it.
        // The byte is never read from the pipe, which therefore stays readable.
        if (fds[1].revents != 0) return -1;
        const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Nothing here waits long for a client that went quiet.
        const timeval limit{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        return fd;
    }
}

}  // namespace

// ---------------------------------------------------------------- RawService

std::string RawService::Connection::read_head() {
    // Reads one byte at a time so that nothing past the blank line is taken: a body stays in the
    // socket for the script. End of stream, an error or the 5-second limit ends the loop too, and
    // the head is then partial or empty.
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && recv(fd, &c, 1, 0) == 1) head += c;
    // Locked only after the reading, so a slow client does not block a test that calls received().
    std::lock_guard lock(service.mutex_);
    service.received_ += head;
    return head;
}

void RawService::Connection::send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and end the
        // test process. A send may take only part of the bytes, hence the loop.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

void RawService::Connection::reset() {
    // Lingering switched on with a time of 0 makes close drop unsent data and send a reset instead
    // of the usual orderly end.
    const linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(fd);
    // Tells serve() that the descriptor is gone; a second close could hit a number already reused
    // elsewhere in the process.
    fd = -1;
}

void RawService::Connection::hold() {
    std::lock_guard lock(service.mutex_);
    service.held_.push_back(fd);
    fd = -1;
}

RawService::RawService(Script script) : script_(std::move(script)) {
    listen_fd_ = listen_on_loopback(port_);
    if (pipe2(stop_pipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    // Started last, since serve() uses the socket and the pipe at once.
    thread_ = std::thread([this] { serve(); });
}

RawService::~RawService() {
    (void)!write(stop_pipe_[1], "x", 1);
    // A script still running finishes first; after the join nothing else touches held_ or the
    // descriptors.
    thread_.join();
    for (const int fd : held_) close(fd);
    close(listen_fd_);
    close(stop_pipe_[0]);
    close(stop_pipe_[1]);
}

void RawService::serve() {
    while (true) {
        const int fd = next_connection(listen_fd_, stop_pipe_[0]);
        if (fd < 0) return;
        ++connections_;
        // The script gets this object by reference, so the fd it leaves behind decides below
        // whether there is still something to close.
        Connection connection{fd, *this};
        script_(connection);
        if (connection.fd >= 0) close(connection.fd);
    }
}

std::string RawService::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string RawService::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

// ---------------------------------------------------------------- TlsService

namespace {

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;

void add_extension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (extension == nullptr) throw std::runtime_error("cannot make the extension " + value);
    // Adds a copy at the end of the list, so the extension made here must still be freed.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `key` named `name`, signed by `issuer` (itself when null).
Certificate make_certificate(EVP_PKEY* key, const std::string& name, const std::string& alt_name, X509* issuer,
                             EVP_PKEY* issuer_key, bool authority) {
    static long serial = 1;
    Certificate certificate(X509_new());
    X509* c = certificate.get();
    // Versions count from zero: 2 means X.509 v3, the one that allows extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial++);
    // Valid from an hour ago until a day from now, so a small clock difference does not make it
    // look not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
    X509_set_pubkey(c, key);
    X509_NAME* subject = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1,
                               -1, 0);
    X509_set_issuer_name(c, issuer != nullptr ? X509_get_subject_name(issuer) : subject);
    X509* signer = issuer != nullptr ? issuer : c;
    if (authority) add_extension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
    if (!alt_name.empty()) add_extension(c, signer, NID_subject_alt_name, alt_name);
    // Signing comes last because the signature covers all the fields and extensions set above.
    if (X509_sign(c, issuer_key != nullptr ? issuer_key : key, EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign the certificate");
    return certificate;
}

}  // namespace

struct TlsService::Impl {
    SSL_CTX* context = nullptr;
    int listen_fd = -1;
    int stop_pipe[2] = {-1, -1};
    int port = 0;
    std::thread thread;
    mutable std::mutex mutex;
    std::string received;
};

TlsService::TlsService(const std::string& host, Signer signer) : impl_(std::make_unique<Impl>()) {
    const Key key(EVP_EC_gen("P-256"));
    const std::string alt_name = host == "127.0.0.1" ? "IP:127.0.0.1" : "DNS:" + host;
    Key authority_key;
    Certificate authority;
    Certificate certificate;
    if (signer == Signer::self) {
        certificate = make_certificate(key.get(), host, alt_name, nullptr, nullptr, false);
    } else {
        authority_key.reset(EVP_EC_gen("P-256"));
        authority = make_certificate(authority_key.get(), "vantle test authority", "", nullptr, nullptr, true);
        certificate = make_certificate(key.get(), host, alt_name, authority.get(), authority_key.get(), false);
    }
    impl_->context = SSL_CTX_new(TLS_server_method());
    // The context takes its own references to the certificate and key, so the local owners may
    // free theirs when the constructor ends.
    if (impl_->context == nullptr || SSL_CTX_use_certificate(impl_->context, certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(impl_->context, key.get()) != 1)
        throw std::runtime_error("cannot set up the TLS service");
    if (authority) SSL_CTX_add1_chain_cert(impl_->context, authority.get());

    impl_->listen_fd = listen_on_loopback(impl_->port);
    if (pipe2(impl_->stop_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    impl_->thread = std::thread([this] {
        while (true) {
            const int fd = next_connection(impl_->listen_fd, impl_->stop_pipe[0]);
            if (fd < 0) return;
            ++connections_;
            SSL* ssl = SSL_new(impl_->context);
            SSL_set_fd(ssl, fd);
            // A client that rejects the certificate breaks off here, so it counts as a connection
            // but not as a handshake.
            if (SSL_accept(ssl) == 1) {
                ++handshakes_;
                char buffer[4096];
                int n;
                while ((n = SSL_read(ssl, buffer, sizeof buffer)) > 0) {
                    std::lock_guard lock(impl_->mutex);
                    impl_->received.append(buffer, static_cast<size_t>(n));
                }
            }
            ERR_clear_error();
            // SSL_free leaves a descriptor given by SSL_set_fd open, so it is closed separately.
            SSL_free(ssl);
            close(fd);
        }
    });
}

TlsService::~TlsService() {
    (void)!write(impl_->stop_pipe[1], "x", 1);
    impl_->thread.join();
    SSL_CTX_free(impl_->context);
    close(impl_->listen_fd);
    close(impl_->stop_pipe[0]);
    close(impl_->stop_pipe[1]);
}

std::string TlsService::base_url() const { return "https://127.0.0.1:" + std::to_string(impl_->port); }

std::string TlsService::received() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

// ---------------------------------------------------------------- checks

void expect_clean_failure(const RunResult& result, const std::vector<std::string>& secrets) {
    EXPECT_EQ(result.status, 1) << result.err.substr(0, 400);
    EXPECT_EQ(result.out, "") << "standard output holds " << result.out.size() << " bytes";
    // One newline, which must also be the last character: "a\nb" passes this check but fails the
    // next.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err.substr(0, 400);
    EXPECT_TRUE(!result.err.empty() && result.err.back() == '\n') << result.err.substr(0, 400);
    EXPECT_LT(result.err.size(), 400u) << result.err.substr(0, 400);
    for (const std::string& secret : secrets) {
        EXPECT_EQ(result.err.find(secret), std::string::npos) << "standard error holds " << secret;
        EXPECT_EQ(result.out.find(secret), std::string::npos) << "standard output holds " << secret;
    }
}

}  // namespace faults
