// The rules of the source tree's layout: which folders may include which, and how large a file or a
// folder may grow before it is split.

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

std::vector<fs::path> source_files() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) files.push_back(entry.path());
    }
    return files;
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

std::string folder_of_include(const std::string& include) {
    const auto slash = include.find('/');
    return slash == std::string::npos ? "" : include.substr(0, slash);
}

size_t lines_of(const fs::path& file) {
    std::ifstream in(file);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

// The engine folders and what each may include besides itself: folders, or single files of the
// root, where of the program's frame only the error type belongs to the engine.
const std::map<std::string, std::set<std::string>> kEngineMayInclude = {
    {"text", {}},
    {"json", {"text"}},
    {"terminal", {"text"}},
    {"conf_store", {"text", "json", "terminal", "constants", "exception.h"}},
    {"api", {"text", "json", "terminal", "conf_store", "exception.h"}},
};

TEST(HouseRules, EngineFoldersIncludeNoCommandFolder) {
    for (const auto& file : source_files()) {
        const auto rule = kEngineMayInclude.find(folder_of(file));
        if (rule == kEngineMayInclude.end()) continue;
        for (const auto& include : includes_of(file)) {
            const std::string folder = folder_of_include(include);
            const bool allowed = folder == rule->first || rule->second.count(folder.empty() ? include : folder) == 1;
            EXPECT_TRUE(allowed)
                << fs::relative(file, kSource).string() << " includes " << include;
        }
    }
}

TEST(HouseRules, TheJsonWriterDoesNotIncludeTheAnswerReader) {
    for (const char* writer : {"json/json_text.h", "json/json_text.cpp"}) {
        for (const auto& include : includes_of(kSource / writer)) EXPECT_NE(include, "api/answer.h") << writer;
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
