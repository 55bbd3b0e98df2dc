#pragma once

// The service far away: tests/far_service/far_service.py, an HTTPS front offering HTTP/2 and
// HTTP/1.1 behind a relay that delays every byte by half a round trip each way, answering from a
// plain fake service behind it. Its certificate's authority is trusted through SSL_CERT_FILE.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class FarService {
public:
    struct Options {
        int rtt_ms = 20;
        std::string alpn = "h2,http/1.1";  // what the front offers
        // "KIND:TEXT", KIND one of reset, goaway, ping, priority, padding (see the script)
        std::vector<std::string> faults;
        int max_streams = 128;  // the HTTP/2 streams it allows at once
    };
    // Starts the front and the relay before the plain service at `backend_port`.
    FarService(int backend_port, const Options& options);
    ~FarService();
    FarService(const FarService&) = delete;
    FarService& operator=(const FarService&) = delete;

    std::string base_url() const;  // "https://127.0.0.1:<relay port>"
    // The environment entry that makes the program trust the front's certificate.
    std::string trust() const;
    // Every request the front received, as "METHOD target", in order (faulted ones included).
    std::vector<std::string> received() const;
    // The most requests the front was answering at once, and its connections' protocols.
    int most_in_flight() const;
    std::vector<std::string> protocols() const;

private:
    nlohmann::json stats() const;
    std::filesystem::path folder_;
    int pid_ = -1;
    int port_ = 0;
};
