// A service answer rendered as a listing. The first input byte picks the listing, the output
// mode and its filters; the rest is the body the service sends for the first page of every listing
// request (later pages are empty). Nothing may crash; a failure is the program's own error or a
// diagnostic; what is printed from UTF-8 answers is UTF-8; and `show repo -j` prints exactly the
// items received (half surrogate pairs as received; the JSON library reads neither them nor numbers
// beyond a double, so answers holding such a number are only checked to give JSON text). The answer reaches the listing through the request layer, so whatever code reads
// answers there is the code fuzzed here. The program's own UTF-8 check must agree with simdjson's.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "show/issues.h"
#include "show/project.h"
#include "show/pull_requests.h"
#include "show/repos.h"
#include "text/base64.h"
#include "text/simdjson_library.h"
#include "text/utf8.h"
#include "exception.h"
#include "json/json_grammar.h"

namespace {

fuzz::CapturedStdout* captured = nullptr;

HttpResponse answer(const HttpRequest& request, const std::string& body) {
    const std::string path = request.url.substr(0, request.url.find('?'));
    if (path.ends_with("/user")) return {200, "OK", R"({"login": "ann", "name": "Ann"})"};
    const bool later_page = request.url.find("&page=") != std::string::npos &&
                            request.url.find("&page=1&") == std::string::npos;
    return later_page ? HttpResponse{200, "OK", "[]"} : HttpResponse{200, "OK", body};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    captured = new fuzz::CapturedStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const unsigned choice = data[0];
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    // Files and command lines are checked by the program's own UTF-8 check, answers by simdjson's.
    fuzz::check(is_valid_utf8(body) == is_valid_utf8_answer(body), "the two UTF-8 checks disagree");

    ReadConfYaml conf("/nonexistent/profile.yaml", fuzz::profile());
    ReadConfYaml user_conf("/nonexistent/conf.yaml",
                           Json{{"token", base64_encode("fuzz-token")}, {"api_type", (choice & 64) ? "gitee" : "gitcode"}});
    RequestsApi api(conf, std::make_unique<fuzz::Transport>([&](const HttpRequest& r) { return answer(r, body); }));
    const EnvironmentSettings environment;
    Context ctx{user_conf, conf, api, environment};

    const bool pretty = choice & 4;
    const bool json = choice & 8;
    const bool narrowed = choice & 16;  // -kestrune, or -create for projects
    const std::string columns = (choice & 32) ? "state,url,title" : "";
    // The output mode and column list of any listing's options.
    const auto with_modes = [&](auto options) {
        options.pretty = pretty;
        options.json = json;
        options.columns = columns;
        return options;
    };

    captured->clear();
    try {
        switch (choice & 3) {
        case 0: {
            ShowReposOptions options = with_modes(ShowReposOptions{});
            options.owner = "kestrune";
            Repos(options, ctx).run();
            break;
        }
        case 1: {
            ShowIssuesOptions options = with_modes(ShowIssuesOptions{});
            options.filter = narrowed ? "created" : "all";
            options.sort = "created";
            options.direction = "desc";
            options.kestrune = narrowed;
            options.state = "all";
            Issues(options, ctx).run();
            break;
        }
        case 2: {
            ShowPullRequestOptions options = with_modes(ShowPullRequestOptions{});
            options.category = "all";
            options.kestrune = narrowed;
            options.state = "all";
            PullRequests(options, ctx).run();
            break;
        }
        default: {
            ShowProjectOptions options = with_modes(ShowProjectOptions{});
            options.create = narrowed;
            options.sort = "full_name";
            Project(options, ctx).run();
            break;
        }
        }
    } catch (const BaseCustomException&) {
        return 0;
    } catch (const std::runtime_error&) {
        return 0;
    }

    const std::string out = captured->text();
    if (is_valid_utf8(body)) fuzz::check(is_valid_utf8(out), "the listing of a UTF-8 answer is not UTF-8");
    if ((choice & 3) == 0 && json) {
        // The listing succeeded, so the body is JSON text.
        fuzz::check(is_json_text(out), "the JSON listing is not JSON text");
        const Json items = Json::parse(fuzz::tamed(body, false), nullptr, false);
        if (items.is_discarded()) return 0;  // a number beyond a double
        Json printed;
        try {
            printed = Json::parse(fuzz::tamed(out, false));
        } catch (const Json::exception& e) {
            fuzz::fail(std::string("the JSON listing does not parse: ") + e.what());
        }
        fuzz::check(fuzz::same(printed, items), "the JSON listing differs from the items received");
    }
    return 0;
}
