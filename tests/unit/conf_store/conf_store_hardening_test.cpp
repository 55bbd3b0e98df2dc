// Faults found by fuzzing and by the fault tests, each kept here as a plain case.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "command_harness.h"
#include "show/repos.h"
#include "text/base64.h"
#include "api/token.h"
#include "conf_store/read_conf_yaml.h"
#include "api/requests_api.h"
#include "conf_store/yaml_writer.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- configuration text

TEST(HardeningYaml, CharactersYamlDoesNotAllowAreRefusedNotMangled) {
    // The reader used to turn a raw NUL into bytes that are not UTF-8, which the writer then
    // saved as a file that no longer loads.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"NUL in a plain value", std::string("token: ab\0cd\n", 13)},
        {"C1 control", "name: a\xC2\x80" "b\n"},
        {"U+FFFE", "name: a\xEF\xBF\xBE\n"},
        {"escape character", "name: a\x1B[31m\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        try {
            parse_yaml(text);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("which YAML does not allow"), std::string::npos) << e.what();
        }
    }
}

TEST(HardeningYaml, AStrayCommaOutsideAFlowCollectionIsAnErrorNotAnEndlessLoop) {
    // The YAML reader produced empty documents without end for these, and the load never returned.
    for (const char* text : {",", ",..", "- a\n,", "\"x\",", "{a: 1},", "---\na: 1\n---\nb: 2\n"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parse_yaml(text), std::runtime_error);
    }
    EXPECT_EQ(parse_yaml("---\na: 1\n...\n"), Json({{"a", 1}}));
}

TEST(HardeningYaml, AValueAgainstItsTagIsReportedByPlaceNotByText) {
    try {
        parse_yaml("token: !!int MDEyMzQ1Njc4OWFi\n");
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "the value at line 1, column 8 does not match its tag tag:yaml.org,2002:int");
    }
}

TEST(HardeningYaml, TextsOfAnyCharacterAreWrittenSoTheyReadBack) {
    const std::vector<std::string> texts = {
        std::string("a\0b", 3), "bell\a", "esc\x1B[0m", "c1\xC2\x80\xC2\x9F", "non-char\xEF\xBF\xBE\xEF\xBF\xBF",
        "del\x7F", "nel\xC2\x85 ls\xE2\x80\xA8", "\xEF\xBB\xBF" "bom",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        const Json map = {{"key", text}, {text, "value"}};
        const std::string written = yaml_text(map);
        EXPECT_EQ(parse_yaml(written), map) << written;
    }
}

TEST(HardeningYaml, NumbersBeyondTheirRangeReadAsDoublesInsteadOfThrowing) {
    // These used to escape as std::invalid_argument or std::out_of_range from std::stod, or to
    // convert an out-of-range double to an integer.
    struct Case {
        const char* text;
        double value;
    };
    const std::vector<Case> cases = {
        {"0xFFFFFFFFFFFFFFFFFFFF", 1208925819614629174706175.0},
        {"0b11111111111111111111111111111111111111111111111111111111111111111111", 295147905179352825855.0},
        {"-077777777777777777777777", -5.902958103587057e20},
        {"99999999999999999999", 1e20},
        {"1:0:0:0:0:0:0:0:0:0:0:0", std::pow(60.0, 11)},
        {"1.0e+999", INFINITY},
        {"-1.0e+999", -INFINITY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Json value = parse_yaml(std::string("n: ") + c.text + "\n").at("n");
        ASSERT_TRUE(value.is_number_float()) << value.dump();
        EXPECT_DOUBLE_EQ(value.get<double>(), c.value);
        EXPECT_EQ(parse_yaml(yaml_text(Json{{"n", value}})).at("n"), value);
    }
    EXPECT_EQ(parse_yaml("n: -9223372036854775808\n").at("n"), Json(-9223372036854775807LL - 1));
}

// ---------------------------------------------------------------- configuration files

class HardeningFiles : public testing::Test {
protected:
    HardeningFiles() {
        std::string pattern = (fs::temp_directory_path() / "vantle-hardening-XXXXXX").string();
        root = mkdtemp(pattern.data());
    }
    ~HardeningFiles() override { fs::remove_all(root); }
    static unsigned mode_of(const fs::path& path) {
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_mode & 0777;
    }
    fs::path root;
};

TEST_F(HardeningFiles, SavingNarrowsAFolderMadeEarlierWithWiderRights) {
    const fs::path dir = root / ".vantle";
    fs::create_directory(dir);
    fs::permissions(dir, fs::perms(0755));
    std::ofstream(dir / "conf.yaml") << "token: old\n";
    fs::permissions(dir / "conf.yaml", fs::perms(0644));
    ReadConfYaml store(dir / "conf.yaml");
    store.conf()["token"] = "new";
    store.write_yaml();
    EXPECT_EQ(mode_of(dir), 0700u);
    EXPECT_EQ(mode_of(dir / "conf.yaml"), 0600u);
}

// A link to nothing names a file not made yet: it loads as an absent file, and saving creates the
// file it names instead of replacing the user's link by a file.
TEST_F(HardeningFiles, ALinkToNothingNamesTheFileToCreate) {
    fs::create_symlink(root / "elsewhere.yaml", root / "conf.yaml");
    ReadConfYaml store(root / "conf.yaml");
    EXPECT_EQ(store.conf(), Json::object());
    store.conf()["token"] = "t";
    store.write_yaml();
    EXPECT_TRUE(fs::is_symlink(root / "conf.yaml"));
    EXPECT_EQ(ReadConfYaml(root / "elsewhere.yaml").conf(), Json::object({{"token", "t"}}));
}

}  // namespace
