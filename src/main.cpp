// vantle: a command-line client for the gitee and gitcode code-hosting services.

#include <unistd.h>

#include <csignal>
#include <exception>
#include <string>
#include <vector>

#include "command_line/parsers/client_parser.h"
#include "command_line/parsers/common_parser.h"
#include "context.h"
#include "terminal/streams.h"
#include "api/token.h"
#include "text/visible_text.h"
#include "exception.h"
#include "conf_store/read_conf_yaml.h"
#include "api/requests_api.h"

namespace {

// Start-up (configuration, version option, request layer) precedes parsing, for every command.
int run(const std::vector<std::string>& words) {
    auto [user_conf, conf] = init_user_conf();
    CommonParser common_parser(conf);
    RequestsApi requests_api(conf, make_curl_transport());
    Context ctx{user_conf, conf, requests_api};
    ClientParser client_parser(common_parser, ctx);
    client_parser.execute(words);
    return 0;
}

// The one line of a failure; a token that the service or a library quoted is hidden in it.
int report(const std::string& text) {
    try {
        // Messages carry the service's words (reason phrases, answers, names): never raw controls.
        write_to_stream(visible_text(hide_secrets(text)) + "\n", Stream::err);
    } catch (...) {
    }
    return 1;
}

// A first run without a stored token, on a terminal, also says how to store one; what scripts read
// stays the one line.
void hint_after(const BaseCustomException& error) {
    if (error.message != "read config failed: 'token'" || isatty(STDERR_FILENO) != 1) return;
    try {
        write_to_stream("vantle: no token is stored yet; store one with: vantle config -token - -api-type gitee"
                        " (or -api-type gitcode)\n",
                        Stream::err);
    } catch (...) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    // Past a file-size limit a write fails with EFBIG and is reported, instead of killing us
    // halfway through replacing the configuration.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const ParserExit& exit) {
        return exit.status;
    } catch (const BaseCustomException& error) {
        const int status = report(error.display_text());
        hint_after(error);
        return status;
    } catch (const std::exception& error) {
        return report(std::string("vantle: error: ") + error.what());
    } catch (...) {
        return report("vantle: error: unexpected failure");
    }
}
