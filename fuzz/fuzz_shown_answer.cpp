// A service answer shown by `issue -cmd get -show`, `pull -cmd get -show` or `issue -cmd close
// -show`, made deep and wide on purpose: the first input byte picks the command and how many
// times the rest is nested inside lists or maps (up to some 30,000 levels) and repeated side by
// side. Nothing may crash, whatever the depth; a failure is the program's own error; a `get` that
// succeeds prints JSON text in ASCII, and a write shows its answer.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "exception.h"
#include "fuzz_support.h"
#include "json/json_grammar.h"
#include "manager/issue.h"
#include "manager/pull.h"
#include "text/base64.h"

namespace {

fuzz::CapturedStdout* captured = nullptr;

// The body: `value` repeated `width` times in a list, then nested `depth` times.
std::string shaped(const std::string& value, unsigned depth, unsigned width, bool in_maps) {
    std::string body = value;
    if (width > 1) {
        body = "[" + value;
        for (unsigned i = 1; i < width; ++i) body += "," + value;
        body += "]";
    }
    std::string open;
    std::string close;
    for (unsigned i = 0; i < depth; ++i) {
        open += in_maps ? "{\"a\":" : "[";
        close += in_maps ? "}" : "]";
    }
    return open + body + close;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    captured = new fuzz::CapturedStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const unsigned choice = data[0];
    const std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
    // Depths around the reader's bound of 1,024 levels and far past it.
    static const unsigned kDepths[] = {0, 1, 1022, 1023, 1024, 1025, 4000, 30000};
    const unsigned depth = kDepths[(choice >> 2) & 7];
    const unsigned width = (choice & 32) ? 64 : 1;
    const std::string body = shaped(value, depth, width, choice & 64);
    const unsigned command = choice & 3;

    ReadConfYaml conf("/nonexistent/profile.yaml", fuzz::profile());
    ReadConfYaml user_conf("/nonexistent/conf.yaml",
                           Json{{"token", base64_encode("fuzz-token")}, {"api_type", (choice & 128) ? "gitee" : "gitcode"}});
    RequestsApi api(conf, std::make_unique<fuzz::Transport>([&](const HttpRequest&) {
        return HttpResponse{200, "OK", body};
    }));
    const EnvironmentSettings environment;
    Context ctx{user_conf, conf, api, environment};

    captured->clear();
    try {
        if (command == 1) {
            PullOptions options;
            options.show = true;
            options.cmd = "get";
            options.user = "a";
            options.repo = "b";
            options.number = "3";
            Pull(options, ctx).run();
        } else {
            IssueOptions options;
            options.show = true;
            options.cmd = command == 2 ? "close" : "get";
            options.user = "a";
            options.repo = "b";
            options.number = "1";
            Issue(options, ctx).run();
        }
    } catch (const BaseCustomException&) {
        return 0;
    } catch (const std::runtime_error&) {
        return 0;
    }

    const std::string out = captured->text();
    fuzz::check(!out.empty() && out.back() == '\n', "a shown answer does not end its line");
    if (command != 2) {
        const std::string text = out.substr(0, out.size() - 1);
        fuzz::check(is_json_text(text), "what get shows is not JSON text");
        for (const char c : text) fuzz::check(static_cast<unsigned char>(c) < 0x80, "what get shows is not ASCII");
    }
    return 0;
}
