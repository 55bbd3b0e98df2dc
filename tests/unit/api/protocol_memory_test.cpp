// What a run remembers of the services that answer in HTTP/1.1: the file it keeps, read and written
// only as far as it is sound to.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "api/protocol_memory.h"

namespace fs = std::filesystem;

namespace {

const std::string kA = "https://a.example:443";
const std::string kB = "https://b.example:8443";

// A new temporary folder for each object, removed with it. The file inside is not created here, so
// a test can start from no file at all.
class Folder {
public:
    Folder() {
        // `mkdtemp` replaces the six X characters in place, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/vantle-memory-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~Folder() {
        // The overload with an error code does not throw on a file system error, which matters in
        // a destructor; one case below has already removed the folder itself.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path file() const { return path_ / "http1-origins"; }
    void write(const std::string& text) const { std::ofstream(file()) << text; }
    std::optional<std::string> read() const {
        // No file gives no value, while an empty file gives an empty text; the tests need to tell
        // the two apart.
        if (!fs::exists(file())) return std::nullopt;
        std::ifstream in(file());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The origins the file names, in order.
    std::vector<std::string> origins() const {
        std::vector<std::string> found;
        std::istringstream text(read().value_or(""));
        for (std::string line; std::getline(text, line);)
            if (!line.empty() && line[0] != '#') found.push_back(line);
        return found;
    }

private:
    fs::path path_;
};

struct Told {
    std::string origin;
    bool http2;
};

// A run's memory: told what the answers came in, then gone as the run ends.
void run(const fs::path& file, const std::vector<Told>& told) {
    // The memory is destroyed when this function returns, and that is when it writes, so callers
    // look at the file only afterwards.
    const auto memory = protocol_memory_file(file);
    for (const Told& t : told) memory->learned(t.origin, t.http2);
}

TEST(ProtocolMemory, RemembersTheServicesThatAnswerInHttp11AndForgetsThoseThatMoveOn) {
    struct Case {
        const char* name;
        std::optional<std::string> before;  // the file before the run; none: no file
        std::vector<Told> told;
        std::optional<std::vector<std::string>> after;  // the origins after; none: no file
    };
    // Newly met services go to the front: kB learned over a file holding kA gives kB, kA. A
    // service that answered in HTTP/1.1 and then in HTTP/2 within one run ends up forgotten, and
    // with nothing left to keep, no file is made.
    const std::vector<Case> cases = {
        {"an HTTP/1.1 answer from a new service", std::nullopt, {{kA, false}}, std::vector<std::string>{kA}},
        {"HTTP/2 answers only: nothing to remember", std::nullopt, {{kA, true}}, std::nullopt},
        {"the latest service met comes first", kA + "\n", {{kB, false}}, std::vector<std::string>{kB, kA}},
        {"a remembered service that answers in HTTP/2", kA + "\n" + kB + "\n", {{kA, true}},
         std::vector<std::string>{kB}},
        {"the last word of a run counts", std::nullopt, {{kA, false}, {kA, true}}, std::nullopt},
        {"plain http and nothing at all are no origins", std::nullopt, {{"", false}, {"http://a.example:80", false}},
         std::nullopt},
        {"a text that would add lines is no origin", std::nullopt, {{kA + "\nhttps://evil:443", false}}, std::nullopt},
        {"lines that are no origins are dropped when the file is written",
         "# note\n" + kA + "\nnot an origin\nhttps://a.example\n\x1b[31m\n", {{kB, false}},
         std::vector<std::string>{kB, kA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        if (c.before) folder.write(*c.before);
        run(folder.file(), c.told);
        if (!c.after) {
            // In the rows that reach this, `before` has no value either, so it checks that no file
            // was created.
            EXPECT_EQ(folder.read(), c.before);
        } else {
            EXPECT_EQ(folder.origins(), *c.after);
        }
    }
}

// Neither answer is news: kA is already in the file, and kB in HTTP/2 was never there. The whole
// text is compared, so a rewrite that kept the origins but lost the user's comment would fail.
TEST(ProtocolMemory, AnswersFromTheFileAndLeavesItAloneWhenNothingChanges) {
    Folder folder;
    const std::string text = "# kept as the user left it\n" + kA + "\n";
    folder.write(text);
    {
        const auto memory = protocol_memory_file(folder.file());
        EXPECT_TRUE(memory->only_http1(kA));
        EXPECT_FALSE(memory->only_http1(kB));
        memory->learned(kA, false);
        memory->learned(kB, true);
    }  // the run ends: anything it would write is written now
    EXPECT_EQ(folder.read(), text);
}

TEST(ProtocolMemory, KeepsTheServicesMetMostLately) {
    Folder folder;
    std::vector<Told> told;
    // Forty services are met, s0 to s39, and 32 are kept with the newest first. The file therefore
    // runs from s39 down to s8, and s0 to s7 are dropped.
    for (int i = 0; i < 40; ++i) told.push_back({"https://s" + std::to_string(i) + ".example:443", false});
    run(folder.file(), told);
    const std::vector<std::string> kept = folder.origins();
    ASSERT_EQ(kept.size(), 32u);
    EXPECT_EQ(kept.front(), "https://s39.example:443");
    EXPECT_EQ(kept.back(), "https://s8.example:443");
}

TEST(ProtocolMemory, WhatCannotBeReadIsNeitherUsedNorReplaced) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*make)(const fs::path& file);
        bool file_after;
    };
    const std::vector<Case> cases = {
        {"a FIFO, which would block a reader", [](const fs::path& file) { mkfifo(file.c_str(), 0600); }, true},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }, true},
        {"a file over its bound",
         [](const fs::path& file) { std::ofstream(file) << std::string(100000, '#') << "\nhttps://a.example:443\n"; },
         true},
        {"a folder that is not there: nothing is made", [](const fs::path& file) { fs::remove(file.parent_path()); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        c.make(folder.file());
        // The kind is noted before the memory runs, so that a FIFO or folder replaced by a regular
        // file would show.
        const auto before = fs::exists(folder.file()) ? fs::status(folder.file()).type() : fs::file_type::not_found;
        {
            const auto memory = protocol_memory_file(folder.file());
            // The oversized file does name kA, so a true answer here would mean that its content
            // had been used.
            EXPECT_FALSE(memory->only_http1(kA));
            // This gives the memory something new to write; without it, an untouched file would
            // prove nothing.
            memory->learned(kB, false);
        }
        EXPECT_EQ(fs::exists(folder.file()), c.file_after);
        if (!c.file_after) continue;
        EXPECT_EQ(fs::status(folder.file()).type(), before);
        // Only the oversized file is read back, since opening the FIFO would block. It must still
        // name kA alone, without kB.
        if (before == fs::file_type::regular) {
            EXPECT_EQ(folder.origins(), std::vector<std::string>{kA});
        }
    }
}

// The key has a lower-case host and an explicit port, 443 where none is given, and drops path and
// query, so an access token in the address does not reach the file. Anything but an https address
// gives the empty key, which `learned` takes as no origin.
TEST(ProtocolMemory, KeysAnAddressByItsHttpsOrigin) {
    EXPECT_EQ(https_origin_key("https://Gitee.COM/api/v5/user?access_token=x"), "https://gitee.com:443");
    EXPECT_EQ(https_origin_key("https://127.0.0.1:8443/api"), "https://127.0.0.1:8443");
    EXPECT_EQ(https_origin_key("https://[::1]:8443/api"), "https://[::1]:8443");
    EXPECT_EQ(https_origin_key("http://gitee.com/api"), "");
    EXPECT_EQ(https_origin_key("not an address"), "");
}

}  // namespace
