/*
 * Runs a Python script as a child process for the lifetime of a FarService and reads back what the
 * script records. The constructor makes a temporary folder, hands its paths to the script and
 * waits for the line that carries the port, so base_url is usable once construction succeeds.
 * Requests and statistics come back through files in that folder, read again on each call. The
 * destructor stops the script and deletes the folder, so results must be fetched before then.
 */
#include "far_service.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string: received then returns no lines, while stats
// throws, since empty text is not JSON.
std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

FarService::FarService(int backend_port, const Options& options) {
    char pattern[] = "/tmp/vantle-far-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a folder for the far service");
    folder_ = pattern;
    // Debian's python3, whose modules (h2) the script needs, whatever python3 comes first in PATH.
    std::vector<std::string> words = {"/usr/bin/python3", std::string(VANTLE_SOURCE_DIR) + "/tests/far_service/far_service.py",
                                      "--relay-program", VANTLE_FAR_RELAY, "--backend", std::to_string(backend_port), "--cert-dir", folder_.string(),
                                      "--rtt-ms", std::to_string(options.rtt_ms), "--alpn", options.alpn,
                                      "--max-streams", std::to_string(options.max_streams),
                                      "--log", (folder_ / "requests.log").string(), "--stats",
                                      (folder_ / "stats.json").string()};
    for (const std::string& fault : options.faults) words.insert(words.end(), {"--fault", fault});
    std::vector<char*> argv;
    // Pointers are taken only once `words` is complete, because a growing vector would move its
    // strings and leave them dangling.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("cannot make a pipe for the far service");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, a script that exits without printing ends
    // the stream, so fgets returns instead of blocking.
    close(out[1]);
    if (failed != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start the far service");
    }
    pid_ = pid;
    FILE* lines = fdopen(out[0], "r");
    char line[256] = "";
    // Blocks until the first line arrives; "listening on 43210" sets port_ to 43210.
    const bool started = fgets(line, sizeof line, lines) != nullptr && std::sscanf(line, "listening on %d", &port_) == 1;
    fclose(lines);
    if (!started) throw std::runtime_error("the far service did not start");
}

FarService::~FarService() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Waiting for the exit leaves no zombie and keeps the script from writing into the folder
        // while it is deleted.
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string FarService::base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

std::string FarService::trust() const { return "SSL_CERT_FILE=" + (folder_ / "ca.pem").string(); }

std::vector<std::string> FarService::received() const {
    std::vector<std::string> lines;
    std::istringstream text(read_file(folder_ / "requests.log"));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

nlohmann::json FarService::stats() const { return nlohmann::json::parse(read_file(folder_ / "stats.json")); }

int FarService::most_in_flight() const { return stats().at("most_in_flight").get<int>(); }

std::vector<std::string> FarService::protocols() const {
    return stats().at("protocols").get<std::vector<std::string>>();
}
