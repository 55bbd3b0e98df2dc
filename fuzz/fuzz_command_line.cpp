// The command-line parser on arbitrary word lists (the input split at NUL bytes), with the whole
// start-up of a run and the chosen command behind it, against an in-memory service. A run ends
// with status 0 or 2 from the parser, or 1 for a failure, exactly as the entry point maps them;
// nothing may crash.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "command_line/parsers/client_parser.h"
#include "command_line/parsers/common_parser.h"
#include "fuzz_support.h"
#include "text/base64.h"
#include "exception.h"

namespace {

std::filesystem::path* user_conf_path = nullptr;

HttpResponse answer(const HttpRequest& request) {
    const std::string path = request.url.substr(0, request.url.find('?'));
    if (request.method != "GET") return {201, "Created", R"({"number": "I1"})"};
    if (path.ends_with("/user")) return {200, "OK", R"({"login": "ann"})"};
    return {200, "OK", "[]"};
}

int run(const std::vector<std::string>& words) {
    ReadConfYaml conf("/nonexistent/profile.yaml", fuzz::profile());
    ReadConfYaml user_conf(*user_conf_path, Json{{"token", base64_encode("fuzz-token")}, {"api_type", "gitcode"}});
    CommonParser common_parser(conf);
    RequestsApi api(conf, std::make_unique<fuzz::Transport>(answer));
    const EnvironmentSettings environment;
    Context ctx{user_conf, conf, api, environment};
    ClientParser client_parser(common_parser, ctx);
    try {
        client_parser.execute(words);
        return 0;
    } catch (const ParserExit& exit) {
        return exit.status;
    } catch (const std::exception&) {
        return 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // `config` writes its file; keep it in memory-backed storage when there is one.
    std::string dir = (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/vantle-fuzz-XXXXXX");
    if (mkdtemp(dir.data()) == nullptr) fuzz::fail("cannot create a folder for the configuration");
    user_conf_path = new std::filesystem::path(std::filesystem::path(dir) / ".vantle" / "conf.yaml");
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(user_conf_path->parent_path().parent_path(), ignored);
    });
    // Outside any git work tree: `issue` and `pull` find no remote, and `pull -cmd checkout` touches
    // no repository.
    if (chdir(dir.c_str()) != 0) fuzz::fail("cannot enter the folder for the configuration");
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> words =
        size == 0 ? std::vector<std::string>{} : fuzz::split_words(std::string_view(reinterpret_cast<const char*>(data), size));
    const int status = run(words);
    fuzz::check(status == 0 || status == 1 || status == 2, "status " + std::to_string(status));
    return 0;
}
