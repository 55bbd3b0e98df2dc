// Secret hygiene: with a distinctive token stored, every failure the program can be led into
// (refused requests of each method, network errors, time-outs, unreadable answers, bad
// configurations, bad command lines) is run, and neither the token nor its stored form appears
// on either stream, even where the service quotes the token back. The configuration folder and
// file stay owner-only throughout, although they existed with wider modes before the token was
// stored.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "fake_service.h"
#include "fault_support.h"
#include "sandbox.h"
#include "text/base64.h"

namespace fs = std::filesystem;

namespace {

// Holds the characters that end a query value or start another one.
const std::string kSecret = "Zq7-s3cr3t&page=9/TOKEN+x=y";

// A JSON map that quotes the token in its message. The secret holds no quote or backslash, so it
// can be pasted in unescaped. Sent with status 200, the same body serves as an answer that is not
// a list.
std::string echoing(const std::string& what) {
    return R"({"message": ")" + what + R"( )" + kSecret + R"( is not valid"})";
}

// The mask drops the file type and keeps the permission bits, so a regular file of mode 0100600
// gives 0600. The struct starts zeroed, so a failed stat does not hand back leftover stack
// contents.
unsigned mode_of(const fs::path& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// `prepare` runs just before the program does and `status` is the exit status expected. A case may
// change the profile or the stored configuration freely, because the loop puts both back
// afterwards.
struct SecretCase {
    const char* name;
    std::function<void(FakeService&, Sandbox&)> prepare;  // scripts the service, changes files
    std::vector<std::string> args;
    int status;
};

// For cases where the command line alone causes the failure.
void no_preparation(FakeService&, Sandbox&) {}

// Returns a step that scripts one answer when the case runs. The capture is by value because the
// parameters refer to temporaries that are gone by then.
std::function<void(FakeService&, Sandbox&)> answer(const std::string& method, const std::string& path,
                                                    const std::string& body, int status = 200) {
    return [=](FakeService& service, Sandbox&) { service.on(method, path, body, status); };
}

// Starts from the default profile, lets `change` alter it and writes the result for gitcode. The
// profile is built when the case runs, as it needs the address of the running service; `change` is
// copied for the same reason as in answer().
std::function<void(FakeService&, Sandbox&)> profile_change(const std::function<void(nlohmann::ordered_json&)>& change) {
    return [=](FakeService& service, Sandbox& box) {
        auto profile = Sandbox::default_profile(service.base_url());
        change(profile);
        box.write_profile("gitcode-conf.yaml", profile);
    };
}

TEST(SecretHygiene, NoFailureShowsTheTokenAndTheConfigurationStaysOwnerOnly) {
    FakeService service;
    // All cases share this one sandbox and its service, so whatever a case changes in the profile
    // or the stored configuration would reach the next one if it were not restored.
    Sandbox box(service.base_url());
    const fs::path dir = box.home() / ".vantle";
    const fs::path conf = dir / "conf.yaml";
    // The folder and file must exist with wide modes before the token is stored; otherwise the
    // checks below would only show how the program creates new ones, not that it narrows those it
    // finds.
    box.write_user_conf("kept: 1\n");
    fs::permissions(dir, fs::perms(0755));
    fs::permissions(conf, fs::perms(0644));

    const RunResult stored = box.run({"config", "-token", kSecret, "-api-type", "gitcode"});
    // Without a stored token the searches below would find nothing and prove nothing, so the test
    // stops here.
    ASSERT_EQ(stored.status, 0) << stored.err;
    EXPECT_EQ(mode_of(dir), 0700u) << "the folder existed with wider rights";
    EXPECT_EQ(mode_of(conf), 0600u) << "the file existed with wider rights";
    // Kept to restore the file after each case. The check on the next line confirms that the
    // stored form really is the base64 text, which the loop later looks for in the output.
    const std::string stored_conf = box.read_user_conf();
    ASSERT_NE(stored_conf.find(base64_encode(kSecret)), std::string::npos);

    const std::vector<std::string> issue_create = {"issue", "-cmd", "create", "-user", "ann", "-repo", "lattice", "-title", "t"};
    // Status 2 is for arguments that the command line does not accept, such as an unknown option
    // or a missing value. The other failures end with 1, including a missing subcommand and a
    // gitee token of the wrong form.
    const std::vector<SecretCase> cases = {
        {"read refused", answer("GET", "/orgs/kestrune/repos", echoing("token"), 401), {"show", "repo"}, 1},
        {"post refused", answer("POST", "/repos/ann/issues", echoing("token"), 403), issue_create, 1},
        {"patch refused", answer("PATCH", "/repos/ann/issues/I1", echoing("token"), 422),
         {"issue", "-cmd", "close", "-user", "ann", "-repo", "lattice", "-number", "I1"}, 1},
        {"put refused", answer("PUT", "/repos/ann/lattice/pulls/7/merge", echoing("token"), 405),
         {"pull", "-cmd", "merge", "-user", "ann", "-repo", "lattice", "-number", "7"}, 1},
        {"get of a management command refused", answer("GET", "/repos/ann/lattice/pulls/7", echoing("token"), 404),
         {"pull", "-cmd", "get", "-user", "ann", "-repo", "lattice", "-number", "7", "-show"}, 1},
        {"one repository of the pull request listing refused, the listing goes on and ends with status 1",
         [](FakeService& service, Sandbox&) {
             // The listing must get past the first two answers to reach the refusal: they name the
             // user and one repository of that user, which is not a fork, and only its pull
             // requests answer 403.
             service.on("GET", "/user", R"({"login": "ann"})");
             service.on("GET", "/user/repos",
                        R"([{"full_name": "ann/lattice", "namespace": {"path": "ann"}, "fork": false, "parent": null}])");
             service.on("GET", "/repos/ann/lattice/pulls", echoing("token"), 403);
         },
         {"show", "pr"}, 1},
        {"connection refused", profile_change([](auto& profile) { profile["api_url"] = "http://127.0.0.1:9"; }),
         {"show", "proj"}, 1},
        {"time-out",
         [](FakeService& service, Sandbox& box) {
             CannedResponse late;
             late.body = "[]";
             // The answer comes after 2 seconds, well past the time-out of 0.3 seconds set below.
             late.delay_ms = 2000;
             service.on("GET", "/user", {late});
             // profile_change returns a step, which is called at once, so this case scripts the
             // service and changes the profile together.
             profile_change([](auto& profile) { profile["requests"]["timeout"] = 0.3; })(service, box);
         },
         {"show", "issue"}, 1},
        {"dropped connection",
         [](FakeService& service, Sandbox&) {
             CannedResponse dropped;
             dropped.drop = true;
             service.on("POST", "/repos/ann/lattice/forks", {dropped});
         },
         {"fork", "-user", "ann", "-repo", "lattice"}, 1},
        {"answer not JSON", answer("GET", "/user/issues", "<html>" + kSecret + "</html>"), {"show", "issue"}, 1},
        {"answer not UTF-8", answer("GET", "/orgs/kestrune/repos", "[\"\xff" + kSecret + "\"]"), {"show", "repo"}, 1},
        {"answer not a list", answer("GET", "/orgs/kestrune/repos", echoing("token")), {"show", "repo"}, 1},
        {"item quoting the token", answer("GET", "/orgs/kestrune/repos", "[\"" + kSecret + "\"]"), {"show", "repo"}, 1},
        {"field quoting the token",
         answer("GET", "/orgs/kestrune/repos", R"([{"public": ")" + kSecret + R"(", "full_name": "a", "html_url": "u"}])"),
         {"show", "repo"}, 1},
        {"profile without per_page", profile_change([](auto& profile) { profile["requests"].erase("per_page"); }),
         {"show", "repo"}, 1},
        {"stored token against its tag",
         [](FakeService&, Sandbox& box) {
             // The tag declares an integer, but the value is base64 text, so reading the
             // configuration fails with the stored form of the token at hand.
             box.write_user_conf("token: !!int " + base64_encode(kSecret) + "\napi_type: gitcode\n");
         },
         {"show", "repo"}, 1},
        {"stored token broken",
         [](FakeService&, Sandbox& box) {
             // The secret has 27 bytes, which give 36 base64 characters. Dropping the first leaves
             // 35, not a multiple of four, so the value cannot be decoded as it stands.
             box.write_user_conf("token: " + base64_encode(kSecret).substr(1) + "\napi_type: gitcode\n");
         },
         {"show", "repo"}, 1},
        {"unknown option", no_preparation, {"show", "repo", "-x"}, 2},
        {"option outside its choices", no_preparation, {"issue", "-cmd", "nope"}, 2},
        {"option without its value", no_preparation, {"fork", "-user"}, 2},
        {"no subcommand", no_preparation, {}, 1},
        {"gitee token of the wrong form", no_preparation, {"config", "-token", kSecret, "-api-type", "gitee"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.clear_requests();
        // Runs after the previous case's clean-up, so that what it writes is still in place when
        // the program starts.
        c.prepare(service, box);

        const RunResult result = box.run(c.args);

        EXPECT_EQ(result.status, c.status) << result.err;
        // A silent failure would pass the searches below without showing anything, so some message
        // is required.
        EXPECT_FALSE(result.err.empty());
        // Both forms count as a leak, since base64 can be turned back into the token by anyone who
        // reads the output.
        for (const std::string& secret : {kSecret, base64_encode(kSecret)}) {
            EXPECT_EQ(result.out.find(secret), std::string::npos) << result.out;
            EXPECT_EQ(result.err.find(secret), std::string::npos) << result.err;
        }
        // Checked after each run, so that a failing command that loosened the modes would be
        // caught in its own case.
        EXPECT_EQ(mode_of(dir), 0700u);
        EXPECT_EQ(mode_of(conf), 0600u);

        // Undoes what `prepare` wrote. Without this, the unreachable api_url or the short time-out
        // would carry over and later cases would fail for the wrong reason.
        box.write_profile("gitcode-conf.yaml", Sandbox::default_profile(service.base_url()));
        box.write_user_conf(stored_conf);
    }
}

}  // namespace
