/*
 * Checks how configuration text becomes Json values, how values are looked up, and how a changed
 * configuration gets back to disk. `parse_yaml` and `yaml_text` are mostly tested against each
 * other: what one writes, the other must read back with the same value and kind. `ReadConfYaml`
 * adds the file around them: it loads on construction, hands out its map through `conf()` for
 * changes, and touches the disk again only in `write_yaml()`. The file tests work in a temporary
 * folder of their own and look at modes, links and leftover files as well as content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "exception.h"
#include "conf_store/read_conf_yaml.h"
#include "conf_store/yaml_writer.h"

namespace fs = std::filesystem;

namespace {

// Owns a new folder for one test and removes it with all its content at the end of the scope.
// Declare it before the stores that use its path.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vantle-conf-XXXXXX").string();
        // `mkdtemp` fills in the six X characters in place, so it needs the string's own writable
        // buffer.
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// Returns the bytes as they are. A file that cannot be opened also gives an empty text, so compare
// with a text that is not empty.
std::string read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the text is on file before
// the next call reads it.
void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// `stat` follows links, so a link reports the rights of its target. The structure starts zeroed,
// which makes a missing file show as mode 0.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(ParseYaml, ResolvesPlainScalarsTheYaml11Way) {
    // A colon joins digits in base 60: `1:20` is 60 + 20 = 80 and `1:5:9` is 3600 + 300 + 9 =
    // 3909, but `1:60` stays a text because 60 is no valid last part. A leading zero means octal,
    // so `010` is 8 while `08` stays a text. An exponent needs both a point and a sign: `1.5e+3`
    // is a number, `1.5e3` is not. Quotes or `!!str` keep a text a text.
    const std::vector<std::pair<std::string, Json>> cases = {
        {"yes", true}, {"No", false}, {"ON", true}, {"off", false}, {"True", true}, {"FALSE", false},
        {"y", "y"}, {"~", nullptr}, {"null", nullptr}, {"NULL", nullptr}, {"", nullptr},
        {"010", 8}, {"0x1F", 31}, {"0b101", 5}, {"1_000", 1000}, {"-12", -12}, {"1:20", 80}, {"0", 0},
        {"0o10", "0o10"}, {"1e3", "1e3"}, {"1.5", 1.5}, {"1.0e+3", 1000.0}, {".5", 0.5}, {"1:30.5", 90.5},
        {"2024-05-01", "2024-05-01"}, {"abc", "abc"}, {"'yes'", "yes"}, {"\"010\"", "010"},
        {"!!str 123", "123"}, {"!!int \"7\"", 7}, {"!!float 1", 1.0},
        // The edges of each form.
        {"1:60", "1:60"}, {"1:5:9", 3909}, {"1:123", "1:123"}, {"-1:30", -90}, {"0:30", "0:30"}, {"0b", "0b"},
        {"0x", "0x"}, {"0x_", 0}, {"0b1_0", 2}, {"0_7", 7}, {"08", "08"}, {"1_", 1}, {"_1", "_1"}, {"+.5", "+.5"},
        {"-.5", "-.5"}, {"1.5e3", "1.5e3"}, {"1.5e+3", 1500.0}, {"1.", 1.0}, {"1_0.5_0", 10.5}, {".5e-1", 0.05},
        {".e+1", ".e+1"}, {"1e+3", "1e+3"}, {"1:30.", 90.0}, {"1:30.5e+1", "1:30.5e+1"}, {"+.inf", INFINITY},
        {"-.Inf", -INFINITY}, {"+.nan", "+.nan"}, {".NAN", "NaN"}, {"yEs", "yEs"}, {"1.2.3", "1.2.3"},
    };
    for (const auto& [text, expected] : cases) {
        const Json value = parse_yaml("key: " + text + "\n").at("key");
        // NaN is not equal even to itself, so the table marks it by this text and the check goes
        // by kind instead.
        if (expected == "NaN") {
            EXPECT_TRUE(value.is_number_float() && std::isnan(value.get<double>())) << text;
            continue;
        }
        EXPECT_EQ(value, expected) << text;
        // Json compares 1 and 1.0 as equal, so the kind needs a check of its own.
        EXPECT_EQ(value.type(), expected.type()) << text;
    }
    EXPECT_TRUE(std::isinf(parse_yaml("k: -.inf").at("k").get<double>()));
    EXPECT_TRUE(std::isnan(parse_yaml("k: .NaN").at("k").get<double>()));
}

// Escapes of double-quoted texts give UTF-8 characters, also the one-letter forms of U+0085 and
// U+00A0 (the YAML library yields them as lone bytes), in values and in keys alike.
TEST(ParseYaml, EscapesOfDoubleQuotedTextsAreCharacters) {
    // The expected texts are UTF-8 (the literals' \u forms are encoded by the compiler).
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"("a\Nb")", "a\u0085b"}, {R"("\_")", "\u00a0"}, {R"("\N\N\_x")", "\u0085\u0085\u00a0x"},
        {R"("\x85\xA0")", "\u0085\u00a0"}, {R"("\L\P")", "\u2028\u2029"}, {R"("张\N三")", "张\u0085三"},
    };
    for (const auto& [text, expected] : cases) {
        // The same quoted text serves as value and as key, since both have to be decoded alike.
        const Json map = parse_yaml("key: " + text + "\n" + text + ": 1\n");
        EXPECT_EQ(map.at("key"), expected) << text;
        EXPECT_TRUE(map.contains(expected)) << text;
        EXPECT_EQ(parse_yaml(yaml_text(map)), map) << text;
    }
}

TEST(ParseYaml, RefusesWhatIsNotPlainData) {
    // Tags that ask for other types, a list left open, a second document and a byte that is not
    // UTF-8 must all throw, not load in part.
    for (const char* text : {"k: !!python/object:os.system x", "k: !custom 1", "!!set {a, b}", "k: [unclosed",
                             "a: 1\n---\nb: 2\n", "k: \xff\n"})
        EXPECT_THROW(parse_yaml(text), std::runtime_error) << text;
}

// Anchors and aliases are refused before anything is built: aliases of aliases expand to gigabytes.
TEST(ParseYaml, RefusesAnchorsAndAliases) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a: &x 1\nb: *x\n", "an anchor (&) stands at line 1, column 4"},
        {"a: 1\nb: &x\n  c: 1\n", "an anchor (&) stands at line 2"},
        {"- &x [1, 2]\n- *x\n", "an anchor (&) stands at line 1, column 3"},
        {"? &k key\n: 1\n", "an anchor (&) stands at line 1"},
        {"a: &x\n", "an anchor (&) stands at line 1"},
        {"a: [&x 1, 2]\n", "an anchor (&) stands at line 1"},
    };
    for (const auto& [text, where] : cases) {
        try {
            parse_yaml(text);
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            // Position 0 makes this a prefix match: the rows that name only a line leave the
            // column open.
            EXPECT_EQ(std::string(e.what()).find("YAML anchors and aliases are not allowed; " + where), 0u)
                << e.what();
        }
    }
    // An alias without an anchor is refused too; only the fact that it throws is checked.
    EXPECT_THROW(parse_yaml("a: *nowhere\n"), std::runtime_error);
}

// Texts of any length are read and written in one pass: no recursion that grows with the text.
TEST(ParseYaml, ScalarsOfAnyLength) {
    // About a million digits, far beyond what an integer holds, so the value reads as a
    // floating-point number. One `x` at the end makes the same digits a text.
    const std::string digits(1 << 20, '7');
    EXPECT_TRUE(parse_yaml("k: " + digits + "\n").at("k").is_number_float());
    EXPECT_TRUE(parse_yaml("k: 0." + digits + "\n").at("k").is_number_float());
    EXPECT_EQ(parse_yaml("k: " + digits + "x\n").at("k"), digits + "x");
    // Each of these texts would read back as a number if written plain, so the writer has to
    // recognise that at full length and add quotes. `1` followed by underscores counts, since
    // underscores are skipped in numbers.
    for (const std::string& text : {digits, "0" + digits, "1." + digits, digits + ":59", "1" + std::string(1 << 20, '_')}) {
        const std::string written = yaml_text(Json::object({{"k", text}}));
        EXPECT_EQ(written, "k: '" + text + "'\n") << text.substr(0, 20);
        EXPECT_EQ(parse_yaml(written).at("k"), text) << text.substr(0, 20);
    }
}

// A long map loads in time that grows with its length, a key that repeats keeping its first place
// and its last value.
TEST(ParseYaml, LongMapsAndRepeatedKeys) {
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "k" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    // `k0` comes again as the last line. The size stays 40000, the key remains first in order, and
    // its value is the later one.
    const Json map = parse_yaml(text + "k0: last\n");
    ASSERT_EQ(map.size(), 40000u);
    EXPECT_EQ(map.begin().key(), "k0");
    EXPECT_EQ(map.at("k0"), "last");
    EXPECT_EQ(map.at("k39999"), 39999);
}

TEST(ParseYaml, AtMost100000KeysAndValuesAndNotTooDeep) {
    std::string items = "[1";
    // One item plus the 99998 added here makes 99999, and the list itself counts as the 100000th
    // value. One more item goes over the limit.
    for (int i = 1; i < 99999; ++i) items += ", 1";
    EXPECT_EQ(parse_yaml(items + "]").size(), 99999u) << "the list and its items: 100,000 values";
    EXPECT_THROW(parse_yaml(items + ", 1]"), std::runtime_error) << "one more";
    // A depth of 200 must still load, while 10000 has to end in an ordinary error and not exhaust
    // the stack. The column is left out of the comparison.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    EXPECT_TRUE(parse_yaml(deep).is_array());
    try {
        parse_yaml("k: " + std::string(10000, '[') + std::string(10000, ']'));
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).find("invalid YAML: maps and lists nested too deeply, at line 1, column "), 0u)
            << e.what();
    }
}

TEST(ParseYaml, EmptyDocumentsAreEmptyMaps) {
    // A text without any content gives an empty map and not null, so callers can look up keys at
    // once.
    for (const char* text : {"", "\n\n", "# only a comment\n"}) EXPECT_EQ(parse_yaml(text), Json::object()) << text;
    EXPECT_EQ(parse_yaml("- a\n- b\n"), Json::array({"a", "b"}));
}

TEST(ReadConfYamlGet, LooksUpOneToThreeLevels) {
    // The content is passed in already parsed, so no file has to exist at this path.
    const ReadConfYaml store("/none.yaml", parse_yaml("a:\n  b:\n    c: deep\n  c: skip\nempty:\nlist: [1]\n"));
    EXPECT_EQ(store.get("a", "b", "c"), "deep");
    EXPECT_EQ(store.get("a", "", "c"), "skip") << "an empty second key is skipped";
    EXPECT_EQ(store.get("empty"), nullptr) << "a key with an empty value is found";
    EXPECT_EQ(store.get("missing", "", "", false), "");
    // With the last argument false a missing key does not throw: the result is the deepest level
    // reached, or an empty text if not even the first key is there.
    EXPECT_EQ(store.get("a", "missing", "", false), store.get("a")) << "the last level found";
    EXPECT_EQ(store.get("a", "b", "missing", false), store.get("a", "b"));

    // The message names the key that was not found and not the path to it, so `a` then `timeout`
    // reports only 'timeout'.
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> failures = {
        {"token", "", "", "read config failed: 'token'"},
        {"a", "timeout", "", "read config failed: 'timeout'"},
        {"a", "b", "x", "read config failed: 'x'"},
    };
    for (const auto& [k1, k2, k3, message] : failures) {
        try {
            store.get(k1, k2, k3);
            ADD_FAILURE() << message;
        } catch (const BaseCustomException& e) {
            EXPECT_EQ(e.message, message);
        }
    }
    EXPECT_THROW(store.get("list", "x"), BaseCustomException) << "a level that is not a map";
    // A configuration whose top level is a list has no keys: the lookup fails, or gives the empty
    // text, just as for a missing key.
    const ReadConfYaml list_store("/none.yaml", Json::array({1}));
    EXPECT_THROW(list_store.get("api_type"), BaseCustomException);
    EXPECT_EQ(list_store.get("api_type", "", "", false), "");
}

TEST(ReadConfYamlLoad, AbsentFileIsAnEmptyMapAndBadFilesFail) {
    TempDir dir;
    EXPECT_EQ(ReadConfYaml(dir.path / "absent.yaml").conf(), Json::object());
    write(dir.path / "bad.yaml", "a: [\n");
    EXPECT_THROW(ReadConfYaml(dir.path / "bad.yaml"), std::runtime_error);
    fs::create_directory(dir.path / "dir.yaml");
    EXPECT_THROW(ReadConfYaml(dir.path / "dir.yaml"), std::runtime_error) << "a folder is no empty file";
    // The link's target lies in a folder that does not exist. Loading treats this like an absent
    // file; it is saving that fails, as a later test shows.
    fs::create_symlink(dir.path / "nowhere" / "conf.yaml", dir.path / "dangling.yaml");
    EXPECT_EQ(ReadConfYaml(dir.path / "dangling.yaml").conf(), Json::object()) << "a link to nothing names no file yet";
}

TEST(ReadConfYamlLoad, OnlyARegularFileOfAtMost1MiB) {
    TempDir dir;
    // Opening a FIFO can block for ever and `/dev/zero` never ends, so the kind of file has to be
    // settled before its content is read.
    mkfifo((dir.path / "fifo.yaml").c_str(), 0600);
    fs::create_symlink("/dev/zero", dir.path / "zero.yaml");
    // `k: 1` with its line break takes 5 bytes, and 1048572 more make 1048577, one byte over 1
    // MiB.
    std::ofstream(dir.path / "big.yaml") << "k: 1\n" << std::string((1 << 20) - 4, '#');
    // 6 bytes, then 1048569, then a line break make exactly 1048576, the largest size that loads.
    std::ofstream(dir.path / "largest.yaml") << "k: 1\n#" << std::string((1 << 20) - 7, 'x') << "\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"fifo.yaml", "not a regular file"}, {"zero.yaml", "not a regular file"}, {"big.yaml", "larger than 1 MiB"},
    };
    for (const auto& [name, reason] : cases) {
        try {
            ReadConfYaml store(dir.path / name);
            ADD_FAILURE() << name;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), "cannot load " + (dir.path / name).string() + ": " + reason);
        }
    }
    EXPECT_EQ(ReadConfYaml(dir.path / "largest.yaml").conf(), Json::object({{"k", 1}}));
}

TEST(YamlWriter, TextsReadBackUnchanged) {
    const std::vector<std::string> texts = {
        "yes", "No", "on", "y", "n", "123", "010", "0x1F", "1e3", "1.5", "1:20", "null", "~", "", " lead",
        "trail ", ": x", "# x", "- x", "-x", "a: b", "a #b", "key:", "'quoted'", "\"dq\"", "[x]", "{x}", "!tag",
        "&a", "*a", "|", ">", "%", "@", "`", "---", "...", "2024-05-01", "=", "<<", "line\nbreak", "tab\there",
        "\x01", "\xe4\xb8\xad\xe6\x96\x87 text", "it's", "a\\b", "\xe2\x80\xa8", "MDEyMzQ1Njc4OWFiY2RlZg==", "+1",
        ".5", ".inf", "True", "OFF", "?x", ":x", "-", "?", ":", "- ", "-\tx", "\xc2\x85", "a\xe2\x80\xa9" "b", "x\xef\xbb\xbf",
    };
    Json map = Json::object();
    for (size_t i = 0; i < texts.size(); ++i) map["k" + std::to_string(i)] = texts[i];
    map["nested"] = Json::parse(R"({"list": ["a", {"b": "c", "d": [1, 2]}], "empty": {}, "none": []})");
    // Keys need the same care as values: unquoted, this one would look like a number.
    map["123"] = "key that looks like a number";
    const std::string text = yaml_text(map);
    const Json back = parse_yaml(text);
    EXPECT_EQ(back, map) << text;
    EXPECT_NE(text.find("\xe4\xb8\xad\xe6\x96\x87 text"), std::string::npos) << "non-ASCII is written as it is";
    EXPECT_NE(text.find("k0: 'yes'\n"), std::string::npos);
    EXPECT_NE(text.find("k1: 'No'\n"), std::string::npos);
    // Quotes are added only where needed: `1e3` has neither point nor signed exponent, so it reads
    // as a text anyway. The key is worked out from the position in the list, so texts can be added
    // without changing this loop.
    for (const std::string plain : {"1e3", "-x", "?x", ":x"}) {
        const auto at = std::find(texts.begin(), texts.end(), plain) - texts.begin();
        const std::string line = "k" + std::to_string(at) + ": " + plain + "\n";
        EXPECT_NE(text.find(line), std::string::npos) << plain << " needs no quotes";
    }
}

// A key of more than 1024 characters as written cannot stand before its colon; it is written as an
// explicit key, whatever its value, at any depth.
TEST(YamlWriter, LongKeysReadBackUnchanged) {
    const std::string plain(1500, 'k');
    // Only 300 characters long, but 1200 as written, so the limit has to be measured on the
    // escaped form.
    const std::string escaped(300, '\0');  // four characters each when written
    Json map = Json::object();
    map[plain] = "value";
    map[escaped] = Json::parse(R"({"nested": "x", "list": [1, {"a": "b"}]})");
    // The same long keys once more inside a list, where the explicit form has to fit the
    // indentation.
    map["list"] = Json::array({Json::object({{plain, Json::array({"a", "b"})}, {escaped, Json::object()}})});
    map["short"] = "after";
    const std::string text = yaml_text(map);
    EXPECT_EQ(parse_yaml(text), map) << text;
    EXPECT_NE(text.find("short: after\n"), std::string::npos);
}

TEST(YamlWriter, NumbersAndBooleansKeepTheirKind) {
    const Json map = Json::parse(R"({"i": 3, "f": 30.5, "big": 1e16, "t": true, "none": null})");
    // 1e16 is written as `1.0e+16`, because without the point and the signed exponent it would
    // read back as a text.
    EXPECT_EQ(yaml_text(map), "i: 3\nf: 30.5\nbig: 1.0e+16\nt: true\nnone: null\n");
    EXPECT_EQ(parse_yaml(yaml_text(map)), map);
}

TEST(WriteYaml, KeepsKeyOrderAndOwnerOnlyModes) {
    TempDir dir;
    const fs::path path = dir.path / "deep" / ".vantle" / "conf.yaml";
    {
        ReadConfYaml store(path);
        store.conf()["api_type"] = "gitcode";
        store.conf()["token"] = "old";
        store.conf()["other"] = "kept";
        store.write_yaml();
    }
    EXPECT_EQ(mode_of(path.parent_path()), 0700u);
    EXPECT_EQ(mode_of(path), 0600u);
    // Widened on purpose, so that the mode checked at the end can only come from the second save.
    fs::permissions(path, fs::perms(0644));
    ReadConfYaml store(path);
    store.conf()["token"] = "new";
    store.conf()["api_type"] = "gitee";
    store.conf()["added"] = "last";
    store.write_yaml();
    // Keys that existed keep their places although they were set in another order, and a new key
    // goes to the end.
    EXPECT_EQ(read(path), "api_type: gitee\ntoken: new\nother: kept\nadded: last\n");
    EXPECT_EQ(mode_of(path), 0600u) << "also when the file existed before";
}

// A configuration kept elsewhere and linked into place stays linked; the file it names is replaced,
// with owner-only rights.
TEST(WriteYaml, WritesThroughASymbolicLink) {
    TempDir dir;
    const fs::path target = dir.path / "dotfiles" / "vantle.yaml";
    const fs::path path = dir.path / ".vantle" / "conf.yaml";
    fs::create_directories(target.parent_path());
    fs::create_directories(path.parent_path());
    write(target, "token: old\nkept: yes\n");
    fs::permissions(target, fs::perms(0644));
    // A relative target counts from the folder of the link, `.vantle`, and not from the current
    // folder, so the store has to resolve it the same way.
    fs::create_symlink("../dotfiles/vantle.yaml", path);
    ReadConfYaml store(path);
    store.conf()["token"] = "new";
    store.write_yaml();
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
    // The file is written anew from the values and not edited in place, so `yes` comes back as
    // `true`.
    EXPECT_EQ(read(target), "token: new\nkept: true\n");
    EXPECT_EQ(mode_of(target), 0600u);
    // The folder of the target is the one to look at: a temporary file left beside it would make
    // the count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1) << "no litter";
}

// What is no regular file is never replaced, neither at the path nor at the end of a link.
TEST(WriteYaml, RefusesWhatIsNoRegularFile) {
    TempDir dir;
    const fs::path fifo = dir.path / "fifo";
    mkfifo(fifo.c_str(), 0600);
    fs::create_symlink("fifo", dir.path / "link.yaml");
    fs::create_symlink(dir.path / "missing" / "conf.yaml", dir.path / "dangling.yaml");
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {fifo, "not a regular file"},
        {dir.path / "link.yaml", "it is a symbolic link to " + fifo.string() + ", which is not a regular file"},
        {dir.path / "dangling.yaml", "it is a symbolic link to " + (dir.path / "missing" / "conf.yaml").string() +
                                         ", in a folder that does not exist or cannot be written"},
    };
    for (const auto& [path, reason] : cases) {
        // The content is passed in because loading from a FIFO would already fail, and here it is
        // the save that is tested.
        const ReadConfYaml store(path, Json::object({{"token", "x"}}));
        try {
            store.write_yaml();
            ADD_FAILURE() << path;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), "cannot write " + path.string() + ": " + reason + "; nothing was changed");
        }
    }
    // The FIFO and the link are still what they were, and the folder holds just the three entries
    // made above.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_EQ(fs::read_symlink(dir.path / "link.yaml"), "fifo");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 3) << "no litter";
}

TEST(WriteYaml, FailedWriteLeavesTheOldFileAndNoLitter) {
    TempDir dir;
    const fs::path path = dir.path / "conf.yaml";
    write(path, "token: old\n");
    // A child process with a tiny file-size limit makes the write fail halfway, whatever our rights.
    const pid_t child = fork();
    if (child == 0) {
        // By default this signal would end the child at the limit; ignored, it lets the write
        // return an error that the store can report.
        signal(SIGXFSZ, SIG_IGN);
        // 16 bytes are more than the 11 of the old file but far fewer than the new token of 4096
        // characters, so the write starts and then fails.
        const rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        ReadConfYaml store(path);
        store.conf()["token"] = std::string(4096, 'x');
        try {
            store.write_yaml();
        } catch (const std::runtime_error&) {
            // `_exit` skips destructors and exit handlers; a normal return would let the child's
            // copy of `dir` delete the folder that the parent still has to check.
            _exit(0);
        }
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit code means something only if the child ended by itself; one killed by a signal
    // fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write is reported";
    EXPECT_EQ(read(path), "token: old\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1) << "no temporary file left";
}

}  // namespace
