// The rules of the source tree's layout: which folders may include which, how large a file or a
// folder may grow before it is split, and that no two source files share a name.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = fs::path(VANTLE_SOURCE_DIR) / "src";

// A file's folder below src/ ("" for the root), the first folder of a nested one.
std::string folder_of(const fs::path& file) {
    const fs::path relative = fs::relative(file, kSource);
    return relative.has_parent_path() ? relative.begin()->string() : "";
}

std::vector<fs::path> source_files(const fs::path& root = kSource) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) files.push_back(entry.path());
    }
    return files;
}

// The room of a path below src/ as the include rules see it: its first folder, but
// "command_line/parsers" for the command-line frame, which may include every room.
std::string room_of(const std::string& relative) {
    if (relative.starts_with("command_line/parsers/")) return "command_line/parsers";
    const auto slash = relative.find('/');
    return slash == std::string::npos ? "" : relative.substr(0, slash);
}

// The program's own includes of a file ("api/answer.h").
std::vector<std::string> includes_of(const fs::path& file) {
    static const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
    std::vector<std::string> found;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (std::regex_search(line, match, include)) found.push_back(match[1]);
    }
    return found;
}

size_t lines_of(const fs::path& file) {
    std::ifstream in(file);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

using Rules = std::map<std::string, std::set<std::string>>;

// The engine folders and what each may include besides itself: folders, or single files of the
// root, where of the program's frame only the error type belongs to the engine.
const Rules kEngineMayInclude = {
    {"text", {}},
    {"json", {"text"}},
    {"terminal", {"text"}},
    {"conf_store", {"text", "json", "terminal", "constants", "exception.h"}},
    {"api", {"text", "json", "terminal", "conf_store", "exception.h"}},
    {"service", {"api", "text", "json", "terminal", "conf_store", "constants", "exception.h"}},
    {"output", {"text", "json", "terminal"}},
    {"git", {"text", "exception.h"}},
    {"markdown", {"text"}},
};

// The command folders besides the frame (command_line/parsers, which may include everything): the
// engine, the vocabulary and the files of the root that every command stands on, but no other
// command folder.
const std::set<std::string> kCommandGround = {"service", "output", "api", "conf_store", "json", "text", "terminal", "git", "markdown",
                                              "constants", "exception.h", "failure.h", "context.h",
                                              "command_options.h"};
const Rules kCommandMayInclude = {
    {"command_line",
     {"api", "conf_store", "json", "text", "terminal", "git", "constants", "exception.h", "command_options.h"}},
    {"config", kCommandGround},
    {"show", kCommandGround},
    {"manager", kCommandGround},
    {"status", kCommandGround},
    {"api_call", kCommandGround},
    {"constants", {}},
};

// Every include of a file in a room of `rules` is of its own room or one the room may include.
void expect_includes_follow(const Rules& rules) {
    for (const auto& file : source_files()) {
        const std::string relative = fs::relative(file, kSource).string();
        const auto rule = rules.find(room_of(relative));
        if (rule == rules.end()) continue;
        for (const auto& include : includes_of(file)) {
            const std::string room = room_of(include);
            const bool allowed = room == rule->first || rule->second.count(room.empty() ? include : room) == 1 ||
                                 rule->second.count(include) == 1;
            EXPECT_TRUE(allowed) << relative << " includes " << include;
        }
    }
}

// Commands name operations and hand over values; the service room alone puts the token into a
// request and builds addresses.
TEST(HouseRules, CommandsNeitherTouchTheTokenNorBuildAddresses) {
    const std::set<std::string> commands = {"config", "show", "manager", "status", "api_call"};
    for (const auto& file : source_files()) {
        const std::string relative = fs::relative(file, kSource).string();
        if (commands.count(room_of(relative)) == 0) continue;
        for (const auto& include : includes_of(file))
            EXPECT_TRUE(include != "api/token.h" && include != "api/address.h") << relative << " includes " << include;
    }
}

TEST(HouseRules, EngineFoldersIncludeNoCommandFolder) { expect_includes_follow(kEngineMayInclude); }

TEST(HouseRules, CommandFoldersIncludeTheEngineTheVocabularyAndTheFrameButNoOtherCommandFolder) {
    expect_includes_follow(kCommandMayInclude);
}

// A name says which file it is wherever it is quoted: in an include, a build log, a test's failure.
TEST(HouseRules, NoTwoSourceFilesShareAName) {
    std::map<std::string, std::vector<std::string>> by_name;
    const fs::path top(VANTLE_SOURCE_DIR);
    for (const char* tree : {"src", "tests", "fuzz", "bench", "tools"}) {
        if (!fs::exists(top / tree)) continue;
        for (const auto& file : source_files(top / tree))
            by_name[file.filename().string()].push_back(fs::relative(file, top).string());
    }
    for (const auto& [name, paths] : by_name) {
        std::string listed;
        for (const auto& path : paths) listed += " " + path;
        EXPECT_EQ(paths.size(), 1u) << name << ":" << listed;
    }
}

TEST(HouseRules, TheJsonWriterDoesNotIncludeTheAnswerReader) {
    for (const char* writer : {"json/json_text.h", "json/json_text.cpp"}) {
        for (const auto& include : includes_of(kSource / writer)) EXPECT_NE(include, "api/answer.h") << writer;
    }
}

// A branch on the API type anywhere else would give a new service type the other one's behaviour.
TEST(HouseRules, OnlyTheServiceRulesTellTheServiceTypesApart) {
    const std::regex branch(R"([=!]=\s*(GITEE|GITCODE)\b|\b(GITEE|GITCODE)\s*[=!]=|"gitee"|"gitcode")");
    for (const auto& file : source_files()) {
        const std::string relative = fs::relative(file, kSource).string();
        if (relative == "conf_store/service_rules.cpp" || relative == "constants/vocabulary.h") continue;
        std::ifstream in(file);
        std::string line;
        for (size_t number = 1; std::getline(in, line); ++number) {
            const std::string code = line.substr(0, line.find("// "));  // comments may name the types
            EXPECT_FALSE(std::regex_search(code, branch)) << relative << ":" << number << ": " << line;
        }
    }
}

TEST(HouseRules, NoFileIsPastFourHundredFiftyLinesAndNoFolderHoldsMoreThanThirtyPercent) {
    std::map<std::string, size_t> per_folder;
    size_t total = 0;
    for (const auto& file : source_files()) {
        const size_t lines = lines_of(file);
        EXPECT_LE(lines, 450u) << fs::relative(file, kSource).string();
        per_folder[folder_of(file)] += lines;
        total += lines;
    }
    for (const auto& [folder, lines] : per_folder) {
        EXPECT_LE(lines * 100, total * 30) << (folder.empty() ? "src/" : folder) << ": " << lines << " of " << total;
    }
}

}  // namespace
