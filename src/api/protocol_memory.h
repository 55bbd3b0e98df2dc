#pragma once

#include <filesystem>
#include <memory>
#include <string>

// What earlier runs learned of the services' HTTP versions: the HTTPS origins whose latest answer
// came in HTTP/1.1. Not knowing, a run waits for its first connection's handshake before it opens
// another, since over HTTP/2 one connection carries every request; a service known to answer in
// HTTP/1.1 gets a connection for each request that starts together, at once. What is remembered
// only ever changes when requests go out, never which requests are sent or where.
class ProtocolMemory {
public:
    virtual ~ProtocolMemory() = default;
    // Whether the latest answer from `origin` ("https://host:port") came in HTTP/1.1.
    virtual bool only_http1(const std::string& origin) = 0;
    // An answer from `origin` came in HTTP/2 (`http2`) or in HTTP/1.1.
    virtual void learned(const std::string& origin, bool http2) = 0;
};

// The origin of an HTTPS address as the memory keys it, "https://host:port"; empty for any other
// address.
std::string https_origin_key(const std::string& address);

// The memory kept in the file `path`, a line per origin. Nothing is read before the first
// question and nothing written unless what is known changes; the file is written only into a
// folder that exists. A file that cannot be read is an empty memory and is left as it is: the
// memory only ever saves a wait.
std::unique_ptr<ProtocolMemory> protocol_memory_file(std::filesystem::path path);
