#pragma once

// The faults of a hostile service, one named mode each, as what it does on one connection: the
// fault tests run them in process, and the standalone test service serves them (fake_service
// --fault MODE) for trying the program by hand.

#include <string>
#include <vector>

namespace hostile {

// The modes, in the order of `fault_modes`:
//   drip-body         headers at once, then the body a byte a second
//   drip-head         the status line and header lines a byte a second
//   chunk-extension   a chunked body whose first chunk's extension never ends: 1.6 KB/s for a minute
//   huge-length       a Content-Length of 4 GiB, then bytes as fast as they are read
//   endless-chunked   a chunked body of 64 MiB
//   huge-header-line  one header line of 1 MiB
//   rate-limit-hour   429 with Retry-After: 3600
std::vector<std::string> fault_modes();

// Answers the requests of one accepted connection `fd` as `mode` does (unknown modes: 404), until
// the client goes away or the mode is done. Closes nothing.
void serve(const std::string& mode, int fd);

// A request as received: the head, then as many body bytes as it announces. Empty once the client
// has closed the connection.
std::string read_request(int fd);
// Sends all of `bytes`; false once the client has gone away.
bool send_all(int fd, const std::string& bytes);
// A whole answer with its Content-Length.
std::string answer(int status, const std::string& reason, const std::string& body,
                   const std::vector<std::string>& fields = {}, bool close = false);

}  // namespace hostile
