#include "api/protocol_memory.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "api/origin.h"
#include "conf_store/atomic_file.h"
#include "conf_store/regular_file.h"

namespace {

// The file keeps the origins met most lately; a longer file is cut back to them.
constexpr size_t kMostOrigins = 32;
constexpr size_t kLargestFile = size_t{64} << 10;
constexpr size_t kLongestOrigin = 300;

constexpr const char* kHeading =
    "# vantle: the HTTPS services whose latest answer came in HTTP/1.1, most lately met first.\n"
    "# A run opens a connection to them for each request it starts at once; delete at will.\n";

// A line that names an origin as the memory writes one; anything else in the file is passed over.
bool is_origin_line(const std::string& line) {
    if (line.size() > kLongestOrigin || !line.starts_with("https://")) return false;
    if (!std::all_of(line.begin(), line.end(), [](char c) { return c > 0x20 && c < 0x7f; })) return false;
    return https_origin_key(line) == line;
}

class FileProtocolMemory : public ProtocolMemory {
public:
    explicit FileProtocolMemory(std::filesystem::path path) : path_(std::move(path)) {}

    ~FileProtocolMemory() override {
        // Written when the run ends, not while its requests are under way.
        if (origins_ == initial_) return;
        try {
            std::error_code ec;
            if (!std::filesystem::is_directory(path_.parent_path(), ec)) return;
            write_file_atomically(path_, text(), 0600);
        } catch (...) {
        }
    }

    bool only_http1(const std::string& origin) override {
        load();
        return std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
    }

    void learned(const std::string& origin, bool http2) override {
        if (!is_origin_line(origin) || !load()) return;
        const auto at = std::find(origins_.begin(), origins_.end(), origin);
        if (http2 == (at == origins_.end())) return;  // known already
        if (http2) {
            origins_.erase(at);
        } else {
            origins_.insert(origins_.begin(), origin);
            if (origins_.size() > kMostOrigins) origins_.resize(kMostOrigins);
        }
    }

private:
    // False when the file is there but cannot be read: it is then neither used nor replaced.
    bool load() {
        if (loaded_) return readable_;
        loaded_ = true;
        std::optional<std::string> content;
        try {
            content = read_regular_file(path_, kLargestFile);
        } catch (...) {
            return readable_ = false;
        }
        std::set<std::string> seen;
        size_t start = 0;
        while (content && start < content->size() && origins_.size() < kMostOrigins) {
            size_t end = content->find('\n', start);
            if (end == std::string::npos) end = content->size();
            std::string line = content->substr(start, end - start);
            if (is_origin_line(line) && seen.insert(line).second) origins_.push_back(std::move(line));
            start = end + 1;
        }
        initial_ = origins_;
        return readable_ = true;
    }

    std::string text() const {
        std::string out = kHeading;
        for (const std::string& origin : origins_) out += origin + "\n";
        return out;
    }

    std::filesystem::path path_;
    std::vector<std::string> origins_;
    std::vector<std::string> initial_;  // as read: a run that ends where it began writes nothing
    bool loaded_ = false;
    bool readable_ = false;
};

}  // namespace

std::string https_origin_key(const std::string& address) {
    const std::optional<Origin> origin = origin_of(address);
    if (!origin || origin->scheme != "https") return "";
    return "https://" + origin->host + ":" + std::to_string(origin->port);
}

std::unique_ptr<ProtocolMemory> protocol_memory_file(std::filesystem::path path) {
    return std::make_unique<FileProtocolMemory>(std::move(path));
}
