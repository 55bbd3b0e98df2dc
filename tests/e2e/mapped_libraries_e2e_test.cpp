// What a run really loads, read from the process's own map at its end (a test build of the program,
// tests/mapped/): help, the version and `config` start without simdjson and without libcurl; a
// listing loads both, which shows that the map sees libraries opened on demand.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"

namespace {

struct MappedCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    bool reads_answers;  // the run loads simdjson and libcurl
};

std::string mapped_at_exit(const Sandbox& box) {
    std::ifstream in(box.home() / "mapped-at-exit");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MappedLibrariesE2E, OnlyARunThatReadsAnswersLoadsSimdjsonAndLibcurl) {
    const std::vector<MappedCase> cases = {
        {"help", {"-h"}, 0, false},
        {"version", {"-v"}, 0, false},
        {"help of a listing", {"show", "repo", "-h"}, 0, false},
        {"config", {"config", "-token", e2e::kToken, "-api-type", "gitee"}, 0, false},
        {"no words", {}, 1, false},
        {"a rejected command line", {"config", "-x"}, 2, false},
        {"an option value that is not UTF-8", {"config", "-token", "tok\xff"}, 2, false},
        {"a listing", {"show", "repo"}, 0, true},
    };
    for (const MappedCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService service;
        service.on("GET", "/orgs/kestrune/repos", "[]");
        service.on("GET", "/orgs/src-kestrune/repos", "[]");
        Sandbox box(service.base_url());
        box.install_program(VANTLE_MAPPED_BINARY);
        box.set_token(e2e::kToken, "gitee");

        const RunResult result = box.run(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        const std::string mapped = mapped_at_exit(box);
        ASSERT_NE(mapped.find("libc.so"), std::string::npos) << "no map was written";
        EXPECT_EQ(mapped.find("libsimdjson") != std::string::npos, c.reads_answers) << mapped;
        EXPECT_EQ(mapped.find("libcurl") != std::string::npos, c.reads_answers) << mapped;
    }
}

}  // namespace
