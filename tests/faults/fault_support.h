#pragma once

// Support for the fault tests: a bare TCP service that misbehaves on purpose, a TLS service with a
// certificate made on the spot, and the checks every failing run must pass.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sandbox.h"

namespace faults {

// Accepts connections on 127.0.0.1 and hands each one to `script`, one after the other, on a
// thread of its own. The connection is closed after the script unless it keeps it (`hold`) until
// the service stops.
class RawService {
public:
    struct Connection {
        int fd;
        RawService& service;
        std::string read_head();                 // up to the blank line; records what was read
        void send(const std::string& bytes);     // ignores a peer that went away
        void reset();                            // ends the connection with a TCP reset
        void hold();                             // keeps it open, unanswered, until the service stops
    };
    using Script = std::function<void(Connection&)>;

    explicit RawService(Script script);
    ~RawService();

    std::string base_url() const;
    int connections() const { return connections_; }
    std::string received() const;

private:
    void serve();

    Script script_;
    int listen_fd_ = -1;
    int stop_pipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::string received_;
    std::vector<int> held_;
    std::thread thread_;
};

// A TLS service on 127.0.0.1 whose certificate names `host` and is signed either by itself or by a
// throwaway authority that nobody trusts. It records whether a handshake completed and every byte
// received after one.
class TlsService {
public:
    enum class Signer { self, unknown_authority };
    TlsService(const std::string& host, Signer signer);
    ~TlsService();

    std::string base_url() const;
    int connections() const { return connections_; }
    int handshakes() const { return handshakes_; }
    std::string received() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::atomic<int> connections_{0};
    std::atomic<int> handshakes_{0};
};

// What every failing run must show: status 1, nothing on standard output, exactly one line on
// standard error, short enough to read, holding none of `secrets`.
void expect_clean_failure(const RunResult& result, const std::vector<std::string>& secrets = {});

}  // namespace faults
