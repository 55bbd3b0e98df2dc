// A service profile of the user's own, ~/.vantle/<type>-conf.yaml, over the installed one key by
// key: each key it overrides reaches the requests, `status` names it, and no template of it takes
// the token to another host. (A profile of the user's own that others control is refused with the
// folder's other files: tests/faults/trusted_folder_test.cpp.)

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"

using namespace e2e;

namespace {

struct ProfileCase {
    std::string name;
    std::string own;  // the user's gitee-conf.yaml; "{url}" stands for the fake service's address
    std::vector<std::string> args;
    std::vector<std::string> sent;  // targets received, in order
    std::string out;                // "~text": holds the text
    std::string err;                // "{url}"
    int status;
    std::string header = "";  // "Name: value" the requests carry
};

TEST(OwnProfileE2E, EachKeyOverridesTheInstalledProfile) {
    const std::string url = "api_url: {url}\n";
    const std::vector<ProfileCase> cases = {
        {"api_url: the installed address is never asked", url, {"api", "user"}, {"/user" + kQuery},
         "{\"login\": \"ann\"}\n", "", 0},
        {"headers: one added, the installed ones kept", url + "headers:\n  X-Mirror: mirror-1\n", {"api", "user"},
         {"/user" + kQuery}, "{\"login\": \"ann\"}\n", "", 0, "X-Mirror: mirror-1"},
        {"headers: one replaced", url + "headers:\n  Content-Type: text/x-mine\n", {"api", "user"}, {"/user" + kQuery},
         "{\"login\": \"ann\"}\n", "", 0, "Content-Type: text/x-mine"},
        {"requests: the page size", url + "requests:\n  per_page: 2\n", {"show", "repo", "-owner", "kestrune"},
         {"/orgs/kestrune/repos" + kQuery + "&page=1&per_page=2"}, "\n", "", 0},
        {"api: a template, the others kept; status names the profile and the web address",
         url + "html_url: https://web.mirror.test\napi:\n  user: /me\n", {"status"}, {"/me" + kQuery},
         "~web address: https://web.mirror.test\nprofile: {prefix}/share/vantle/gitee-conf.yaml\n"
         "own profile: {home}/.vantle/gitee-conf.yaml\n",
         "", 0},
        {"a template that leads the token to another host is refused, nothing sent",
         url + "api:\n  user: \"@elsewhere.invalid/user\"\n", {"show", "issue"}, {}, "",
         "vantle: error: the template of 'user' leads away from the host of api_url {url}; the token goes to that "
         "host alone\n",
         1},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService service;
        service.on("GET", "/user", R"({"login": "ann"})");
        service.on("GET", "/me", R"({"login": "ann"})");
        service.on("GET", "/orgs/kestrune/repos", "[]");
        Sandbox box("http://127.0.0.1:9");
        box.set_token(kToken, "gitee");
        std::ofstream(box.home() / ".vantle" / "gitee-conf.yaml") << replace_all(c.own, "{url}", service.base_url());
        const RunResult result = box.run(c.args);
        const auto filled = [&](const std::string& text) {
            return replace_all(replace_all(replace_all(text, "{url}", service.base_url()), "{home}", box.home().string()),
                               "{prefix}", box.prefix().string());
        };
        EXPECT_EQ(result.status, c.status);
        if (c.out.starts_with("~")) {
            EXPECT_NE(result.out.find(filled(c.out.substr(1))), std::string::npos) << result.out;
        } else {
            EXPECT_EQ(result.out, c.out);
        }
        EXPECT_EQ(result.err, filled(c.err));
        std::vector<std::string> sent;
        for (const auto& r : service.requests()) {
            sent.push_back(r.target);
            if (!c.header.empty()) {
                const size_t colon = c.header.find(": ");
                EXPECT_EQ(r.header(c.header.substr(0, colon)), c.header.substr(colon + 2));
            }
        }
        EXPECT_EQ(sent, c.sent);
    }
}

}  // namespace
