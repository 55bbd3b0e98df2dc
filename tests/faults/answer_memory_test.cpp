// Memory in proportion to the answer, end to end: the peak resident size of the program (from
// wait4, as the sandbox measures it) for answers of different shapes in each output mode, against
// 4x the answer and 64 MiB; a lines or table listing refuses a page of items that are not maps
// before it reads it. The answers stay small: a child started by this process starts its peak
// from this process's own (the sandbox starts it before exec, sharing its memory), so that the
// large pages are measured by scripts/bench against its standalone service instead.

#include <gtest/gtest.h>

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

TEST(AnswerMemory, PeakMemoryGrowsWithTheAnswerNotWithItsItems) {
#if defined(VANTLE_SANITIZED)
    GTEST_SKIP() << "the sanitizers' own memory says nothing of the program's";
#endif
    struct Shape {
        const char* name;
        std::function<std::string()> body;
        double times;  // the bound: times the answer, plus `extra_mib`
        long extra_mib;
    };
    struct Mode {
        std::vector<std::string> options;
        bool maps_needed;  // lines and tables refuse items that are not maps
    };
    // The shapes go from the smallest footprint in this process to the largest: a child's peak
    // starts from this process's own, which the large answers and outputs raise.
    const std::vector<Shape> shapes = {
        {"2,000 items nested 1,000 deep", [] { return deep_items(2000, 1000); }, 4, 64},
        {"4 million items 0", [] { return tiny_items(4000000); }, 4, 64},
    };
    const std::vector<Mode> modes = {{{}, true}, {{"-p"}, true}, {{"-j"}, false}};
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
        for (const Mode& mode : modes) {
            const bool refused = mode.maps_needed && body[1] != '{';
            SCOPED_TRACE(std::string(shape.name) + " " + (mode.options.empty() ? "lines" : mode.options[0]));
            std::vector<std::string> args = {"show", "repo"};
            args.insert(args.end(), mode.options.begin(), mode.options.end());

            const RunResult result = box.run(args);

            EXPECT_EQ(result.status, refused ? 1 : 0) << result.err.substr(0, 300);
            if (refused) {
                EXPECT_EQ(result.err, "vantle: error: an item of the service's answer is not a map: 0\n");
            }
            const double bound_kb = shape.times * static_cast<double>(body.size()) / 1024 + shape.extra_mib * 1024.0;
            EXPECT_LE(result.peak_kb, bound_kb) << "KiB for an answer of " << body.size() / 1024 << " KiB";
        }
    }
}

}  // namespace
