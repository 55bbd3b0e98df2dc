// vantle: a command-line client for the gitee and gitcode code-hosting services.

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/requests_api.h"
#include "api/token.h"
#include "conf_store/account.h"
#include "command_line/parsers/client_parser.h"
#include "command_line/parsers/common_parser.h"
#include "conf_store/read_conf_yaml.h"
#include "context.h"
#include "failure.h"
#include "terminal/standard_streams.h"
#include "terminal/streams.h"
#include "text/visible_text.h"
#include "conf_store/conf_files.h"
#include "conf_store/keyring.h"
#include "conf_store/own_profile.h"
#include "constants/vocabulary.h"

namespace {

// A run without a token also says both ways to give one: stored, or from the environment (a
// pipeline's way).
void hint_after(const Failure& failure) {
    if (failure.kind != FailureKind::configuration || failure.message != "read config failed: 'token'") return;
    write_to_stream("vantle: no token is stored yet; store one with: vantle config -token - -api-type gitee"
                    " (or -api-type gitcode), or give one in VANTLE_TOKEN with VANTLE_API_TYPE\n",
                    Stream::err);
}

// The one place that turns a failure into its line and the exit status, as the failure table
// says. `token` is the token the run's requests carried: hidden, as is any a library quoted.
int end_with(const std::exception_ptr& error, std::string_view token) {
    const Failure failure = failure_of(error);
    const std::string line = failure_line(failure);
    try {
        // Messages carry the service's words (reason phrases, answers, names): never raw controls.
        if (!line.empty()) write_to_stream(visible_text(hide_token(line, token)) + "\n", Stream::err);
    } catch (...) {
    }
    try {
        hint_after(failure);
    } catch (...) {
    }
    return failure_row(failure.kind).status;
}

// A pipeline's run on a shared machine may find a folder it cannot trust: it says so, and goes on.
void say_untrusted_skipped(const std::exception_ptr& untrusted) {
    try {
        std::rethrow_exception(untrusted);
    } catch (const std::exception& e) {
        write_to_stream(visible_text("vantle: " + std::string(e.what()) + "; the token and API type come from " +
                                     kTokenVariable + " and " + kApiTypeVariable +
                                     ", so this run reads and writes nothing there") +
                            "\n",
                        Stream::err);
    }
}

// Start-up (configuration, version option, request layer) precedes parsing, for every command.
int run(const std::vector<std::string>& words, const StandardStreams& streams) {
    const EnvironmentSettings environment = read_environment();
    UserConf user = load_user_conf(environment);
    if (user.untrusted) say_untrusted_skipped(user.untrusted);
    // The keyring is asked only when a command first needs the token.
    Account account(user.conf, environment, &system_keyring());
    Profile profile = load_profile(std::string(account.rules().profile), !user.untrusted);
    ReadConfYaml& conf = profile.conf;
    CommonParser common_parser(conf);
    // Nothing is read or written in a folder that is not trusted.
    RequestsApi requests_api(
        conf, make_curl_transport(user.untrusted ? nullptr : protocol_memory_file(user_folder() / HTTP1_ORIGINS)));
    Context ctx(user.conf, conf, requests_api, std::move(account), streams.out_closed);
    ctx.user_folder_untrusted = user.untrusted;
    ctx.own_profile = profile.own;
    try {
        ClientParser client_parser(common_parser, ctx);
        client_parser.execute(words);
        return 0;
    } catch (const ParserExit& exit) {
        // Help and the version end the parse too, and are no failure.
        return exit.status == 0 ? 0 : end_with(std::current_exception(), "");
    } catch (...) {
        return end_with(std::current_exception(), requests_api.token());
    }
}

// The run is over once its output is written and its files are closed: the libraries' clean-up
// at exit (the TLS library's tables, the heap given back) would only keep the user waiting. The
// sanitizer builds go through it, so that the leak check still sees every allocation freed, and so
// does the test build that lists at exit what a run has mapped.
int leave(int status) {
#if !defined(VANTLE_SANITIZED) && !defined(VANTLE_FULL_EXIT)
    std::fflush(nullptr);
    _exit(status);
#endif
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const StandardStreams streams = open_standard_streams();
    // The process holds the token: a crash leaves no core file with it.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    std::signal(SIGPIPE, SIG_IGN);
    // Past a file-size limit a write fails with EFBIG and is reported, instead of killing us
    // halfway through replacing the configuration.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return leave(run(std::vector<std::string>(argv + 1, argv + argc), streams));
    } catch (...) {
        // A failure of start-up: no command has put the token into a request yet.
        return leave(end_with(std::current_exception(), ""));
    }
}
