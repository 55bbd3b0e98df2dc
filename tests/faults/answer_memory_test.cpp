// Memory in proportion to the answer, end to end: the peak resident size of the program (from
// wait4, as the sandbox measures it) for answers of different shapes in each output mode, against
// 4x the answer and 64 MiB; a lines or table listing refuses a page of items that are not maps
// before it reads it. The answers stay small, so that the bound is mostly the answer's; the large
// pages are measured by scripts/bench against its standalone service.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"

using namespace e2e;

namespace {

const std::string kRepos = "/orgs/kestrune/repos";

// `count` items, each the number 0.
std::string tiny_items(long count) {
    std::string page = "[0";
    for (long i = 1; i < count; ++i) page += ",0";
    return page + "]";
}

// `count` items, each an empty map.
std::string empty_maps(long count) {
    std::string page = "[{}";
    for (long i = 1; i < count; ++i) page += ",{}";
    return page + "]";
}

// One item: a map of `count` members, whose first key comes again at the end when `repeated`.
std::string wide_map(long count, bool repeated) {
    std::string page = "[{";
    for (long i = 0; i < count; ++i) page += (i > 0 ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    return page + (repeated ? ",\"k0\":1}]" : "}]");
}

// `count` repositories whose html_url holds a list nested `depth` levels deep.
std::string deep_items(int count, int depth) {
    std::string page = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) page += ",";
        page += R"({"full_name":"k/r","public":true,"html_url":"u","deep":)" + std::string(depth, '[') +
                std::string(depth, ']') + "}";
    }
    return page + "]";
}

// The peak of one run of the program alone (tests/peak/peak_of), with its status and streams.
RunResult run_alone(const Sandbox& box, const std::vector<std::string>& args) {
    const std::string peak_file = box.home() / "peak";
    RunResult result = box.run_wrapped({VANTLE_PEAK_OF_BINARY, peak_file}, args);
    std::ifstream(peak_file) >> result.peak_kb;
    return result;
}

TEST(AnswerMemory, PeakMemoryGrowsWithTheAnswerNotWithItsItems) {
#if defined(VANTLE_SANITIZED)
    GTEST_SKIP() << "the sanitizers' own memory says nothing of the program's";
#endif
    struct Shape {
        const char* name;
        std::function<std::string()> body;
        std::string lines_error;  // what lines and tables say of it, or nothing
    };
    const std::vector<Shape> shapes = {
        {"2,000 items nested 1,000 deep", [] { return deep_items(2000, 1000); }, ""},
        {"4 million items 0", [] { return tiny_items(4000000); },
         "vantle: error: an item of the service's answer is not a map: 0\n"},
        {"3 million items {}", [] { return empty_maps(3000000); },
         "vantle: error: an item of the service's answer has no 'public'\n"},
        {"a map of a million members", [] { return wide_map(1000000, false); },
         "vantle: error: an item of the service's answer has no 'public'\n"},
        {"a map of a million members, one repeated", [] { return wide_map(1000000, true); },
         "vantle: error: an item of the service's answer has no 'public'\n"},
    };
    const std::vector<std::vector<std::string>> modes = {{}, {"-p"}, {"-j"}};
    for (const Shape& shape : shapes) {
        const std::string body = shape.body();
        FakeService service;
        service.on("GET", kRepos + kQuery + "&page=1&per_page=100", body);
        service.on("GET", kRepos, "[]");
        Sandbox box(service.base_url());
        auto profile = Sandbox::default_profile(service.base_url());
        profile["requests"]["per_page"] = 100;
        box.write_profile("gitee-conf.yaml", profile);
        box.set_token(kToken, "gitee");
        for (const std::vector<std::string>& mode : modes) {
            const bool json = !mode.empty() && mode[0] == "-j";
            SCOPED_TRACE(std::string(shape.name) + " " + (mode.empty() ? "lines" : mode[0]));
            std::vector<std::string> args = {"show", "repo"};
            args.insert(args.end(), mode.begin(), mode.end());

            const RunResult result = run_alone(box, args);

            const std::string error = json ? "" : shape.lines_error;
            EXPECT_EQ(result.status, error.empty() ? 0 : 1) << result.err.substr(0, 300);
            EXPECT_EQ(result.err, error);
            const double bound_kb = 4.0 * static_cast<double>(body.size()) / 1024 + 64 * 1024.0;
            EXPECT_LE(result.peak_kb, bound_kb) << "KiB for an answer of " << body.size() / 1024 << " KiB";
        }
    }
}

}  // namespace
