// Whatever stands where a configuration file is read at start-up (the user configuration or the
// service profile): a FIFO, a device, a huge file, an alias bomb, a value of 40,000 digits. Every
// command, -v and config included, either works or ends at once with status 1 and one line, and
// the file is left as it was; none of them hangs, crashes or fills memory.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fault_support.h"
#include "sandbox.h"
#include "text/base64.h"

namespace fs = std::filesystem;

namespace {

// Far beyond what any of these runs needs, sanitizers and a busy machine included, and far below
// what the faults took (minutes; gigabytes).
constexpr double kSlowest = 45;
constexpr long kLargestKb = 400 * 1024;
constexpr size_t kMiB = size_t{1} << 20;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_text(const fs::path& path, const std::string& text) {
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << text;
}

// `text` followed by a comment that makes the file exactly `size` bytes long.
std::string padded(const std::string& text, size_t size) {
    const std::string start = "# ";
    return text + start + std::string(size - text.size() - start.size() - 1, 'x') + "\n";
}

// Nine levels of lists of nine aliases to the level below: 9^9 texts once expanded, in 300 bytes.
std::string alias_bomb() {
    std::string text = "a: &a [x, x, x, x, x, x, x, x, x]\n";
    for (char level = 'b'; level <= 'i'; ++level) {
        const std::string below = std::string("*") + static_cast<char>(level - 1);
        text += std::string(1, level) + ": &" + level + " [";
        for (int i = 0; i < 9; ++i) text += (i ? ", " : "") + below;
        text += "]\n";
    }
    return text;
}

std::string many_keys(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += "k" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    return text;
}

struct HostileCase {
    const char* name;
    // Puts the hostile file at `path`, whose sound content is `good`.
    std::function<void(const fs::path& path, const std::string& good)> lay_out;
    const char* in_message;  // "" when every run works
};

const std::vector<HostileCase>& hostile_cases() {
    static const std::vector<HostileCase> cases = {
        {"a FIFO",
         [](const fs::path& path, const std::string&) {
             fs::remove(path);
             mkfifo(path.c_str(), 0600);
         },
         ": not a regular file"},
        {"a link to /dev/zero",
         [](const fs::path& path, const std::string&) {
             fs::remove(path);
             fs::create_symlink("/dev/zero", path);
         },
         ": not a regular file"},
        {"one byte over 1 MiB",
         [](const fs::path& path, const std::string& good) { write_text(path, padded(good, kMiB + 1)); },
         ": larger than 1 MiB"},
        {"16 MiB",
         [](const fs::path& path, const std::string& good) {
             write_text(path, good);
             fs::resize_file(path, 16 * kMiB);
         },
         ": larger than 1 MiB"},
        {"exactly 1 MiB", [](const fs::path& path, const std::string& good) { write_text(path, padded(good, kMiB)); },
         ""},
        {"an alias bomb", [](const fs::path& path, const std::string& good) { write_text(path, good + alias_bomb()); },
         ": YAML anchors and aliases are not allowed; an anchor (&) stands at line"},
        {"one anchor, one alias",
         [](const fs::path& path, const std::string& good) { write_text(path, good + "x: &x 1\ny: *x\n"); },
         ": YAML anchors and aliases are not allowed; an anchor (&) stands at line"},
        {"an anchor on a map",
         [](const fs::path& path, const std::string& good) { write_text(path, good + "x: &x\n  y: 1\n"); },
         ": YAML anchors and aliases are not allowed; an anchor (&) stands at line"},
        {"an integer of 40,000 digits",
         [](const fs::path& path, const std::string& good) { write_text(path, good + "n: 1" + std::string(40000, '0') + "\n"); },
         ""},
        {"an integer of 1 MiB of digits, with underscores",
         [](const fs::path& path, const std::string& good) {
             write_text(path, good + "n: 1" + std::string(kMiB - good.size() - 10, '_') + "\n");
         },
         ""},
        {"a float and sexagesimal numbers of 200,000 characters",
         [](const fs::path& path, const std::string& good) {
             std::string sexagesimal = "1";
             while (sexagesimal.size() < 200000) sexagesimal += ":59";
             write_text(path, good + "f: 1." + std::string(200000, '5') + "e+3\ns: " + sexagesimal + "\nt: " +
                                  sexagesimal + ".5\nh: 0x" + std::string(200000, 'f') + "\n");
         },
         ""},
        {"40,000 keys", [](const fs::path& path, const std::string& good) { write_text(path, good + many_keys(40000)); },
         ""},
        {"60,000 keys", [](const fs::path& path, const std::string& good) { write_text(path, good + many_keys(60000)); },
         ": the file holds more than 100000 keys and values"},
        {"a list of 500,000 items",
         [](const fs::path& path, const std::string& good) {
             std::string items;
             for (int i = 0; i < 500000; ++i) items += "1,";
             write_text(path, good + "x: [" + items + "1]\n");
         },
         ": the file holds more than 100000 keys and values"},
        {"lists nested 500,000 deep",
         [](const fs::path& path, const std::string& good) {
             write_text(path, good + "x: " + std::string(500000, '[') + std::string(500000, ']') + "\n");
         },
         ": invalid YAML: maps and lists nested too deeply, at line"},
    };
    return cases;
}

struct Target {
    const char* name;
    fs::path (*path)(const Sandbox& box);
};

const std::vector<Target> kTargets = {
    {"user configuration", [](const Sandbox& box) { return box.home() / ".vantle" / "conf.yaml"; }},
    {"service profile", [](const Sandbox& box) { return box.prefix() / "share" / "vantle" / "gitcode-conf.yaml"; }},
};

const std::vector<std::string> kConfig = {"config", "-token", "new-token", "-api-type", "gitcode"};

void expect_bounded(const RunResult& result) {
    EXPECT_LT(result.seconds, kSlowest);
    EXPECT_LT(result.peak_kb, kLargestKb);
}

TEST(HostileConfigFiles, EveryCommandWorksOrEndsAtOnceWithOneLine) {
    const std::string old_conf = "token: " + base64_encode("old-token") + "\napi_type: gitcode\n";
    for (const auto& target : kTargets) {
        for (const auto& c : hostile_cases()) {
            for (const auto& args : {std::vector<std::string>{"-v"}, kConfig}) {
                SCOPED_TRACE(std::string(target.name) + ", " + c.name + ", " + args[0]);
                Sandbox box;
                box.write_user_conf(old_conf);
                const fs::path path = target.path(box);
                c.lay_out(path, read_text(path));
                struct stat before {};
                lstat(path.c_str(), &before);
                const std::string before_text = S_ISREG(before.st_mode) ? read_text(path) : "";

                const RunResult result = box.run(args);

                expect_bounded(result);
                struct stat after {};
                lstat(path.c_str(), &after);
                EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "still the same kind of file";
                if (*c.in_message != '\0') {
                    faults::expect_clean_failure(result, {"new-token", base64_encode("new-token")});
                    EXPECT_NE(result.err.find("vantle: error: cannot load " + path.string() + c.in_message),
                              std::string::npos)
                        << result.err;
                    if (S_ISREG(before.st_mode)) {
                        EXPECT_TRUE(read_text(path) == before_text) << "the file is unchanged";
                    }
                    if (path != box.home() / ".vantle" / "conf.yaml") {
                        EXPECT_EQ(box.read_user_conf(), old_conf);
                    }
                    continue;
                }
                EXPECT_EQ(result.status, 0) << result.err.substr(0, 400);
                // No keyring answers in the sandbox: config's one line says where the token went.
                EXPECT_EQ(result.err, args[0] == "-v" ? ""
                                                      : "vantle: no keyring answered; the gitcode token is stored in " +
                                                            (box.home() / ".vantle" / "conf.yaml").string() + "\n");
                EXPECT_EQ(result.out, args[0] == "-v" ? "9.9.9-test\n" : "");
                if (args[0] == "config") {
                    EXPECT_NE(box.read_user_conf().find("token: " + base64_encode("new-token") + "\n"), std::string::npos);
                    const RunResult again = box.run({"-v"});
                    EXPECT_EQ(again.status, 0) << "what config wrote loads again: " << again.err.substr(0, 400);
                }
            }
        }
    }
}

// Tokens of any length and form are stored as text, and read back: one whose stored form is
// 100,000 digits (U+3374 is "4420" in base64) is quoted; one that looks like a negative number
// is a value, not an option.
TEST(HostileConfigFiles, LongTokensAreStoredAsText) {
    std::string digits_when_stored;
    for (int i = 0; i < 25000; ++i) digits_when_stored += "\u3374";
    const std::string negative = "-" + std::string(100000, '1');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {digits_when_stored, "'" + base64_encode(digits_when_stored) + "'"},
        {negative, base64_encode(negative)},
        {"-1.5", base64_encode("-1.5")},
    };
    for (const auto& [token, stored] : cases) {
        SCOPED_TRACE(token.substr(0, 20));
        Sandbox box;
        const RunResult result = box.run({"config", "-token", token, "-api-type", "gitcode"});
        expect_bounded(result);
        EXPECT_EQ(result.status, 0) << result.err.substr(0, 400);
        // No keyring answers in the sandbox: the one line says where the token went.
        EXPECT_EQ(result.out + result.err, "vantle: no keyring answered; the gitcode token is stored in " +
                                               (box.home() / ".vantle" / "conf.yaml").string() + "\n");
        EXPECT_TRUE(box.read_user_conf() == "token: " + stored + "\napi_type: gitcode\n");
        const RunResult again = box.run({"config", "-token", "short", "-api-type", "gitcode"});
        EXPECT_EQ(again.status, 0) << "what was written loads again: " << again.err.substr(0, 400);
        EXPECT_EQ(box.read_user_conf(), "token: " + base64_encode("short") + "\napi_type: gitcode\n");
    }
}

}  // namespace
