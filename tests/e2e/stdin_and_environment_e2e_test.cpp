// What the program takes from outside the command line: the token from standard input, NO_COLOR,
// the certificate authorities of SSL_CERT_FILE and SSL_CERT_DIR, and libcurl's proxy variables.

#include <httplib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "constants/vocabulary.h"
#include "e2e_cases.h"
#include "fake_service.h"
#include "sandbox.h"
#include "text/base64.h"

namespace fs = std::filesystem;
using e2e::kToken;

namespace {

// One row of standard input for `config -token -`. The test starts from a file that already holds
// a gitcode token, feeds `stdin_text`, and compares the whole file afterwards: either rewritten
// with `stored`, or the same bytes as before.
struct StdinCase {
    const char* name;
    std::string stdin_text;
    std::string api_type;  // "" gives no -api-type
    int status;
    std::string stored;  // the token in the file afterwards; with status 1 the file is untouched
    // Read only when `status` is not 0. A successful run also writes to standard error, but that
    // text depends on the API type and the home folder, so the test builds it itself.
    std::string err;
};

TEST(TokenFromStdin, FirstLineWithoutItsLineEnding) {
    const std::string empty = "Abnormal exit, error: no token on standard input\n";
    const std::string bad = "Abnormal exit, error: bad token format\n";
    // The line ends at the line feed, and a carriage return before it goes too: "\r\n" leaves
    // nothing and counts as empty input. Blanks belong to the token, so " any thing " is stored
    // with both of its outer blanks, and a trailing blank makes the gitee token fail its format
    // check. A dash read from the input is an ordinary token and not another request to read.
    const std::vector<StdinCase> cases = {
        {"line feed", kToken + "\n", "gitee", 0, kToken, ""},
        {"carriage return and line feed", kToken + "\r\n", "gitee", 0, kToken, ""},
        {"no line ending at all", kToken, "gitee", 0, kToken, ""},
        {"only the first line, blanks kept", " any thing \nsecond line\n", "gitcode", 0, " any thing ", ""},
        {"a token of one dash", "-\n", "gitcode", 0, "-", ""},
        {"blanks are not removed for the gitee check", kToken + " \n", "gitee", 1, "", bad},
        {"empty input", "", "gitcode", 1, "", empty},
        {"empty first line", "\n" + kToken + "\n", "gitee", 1, "", empty},
        {"a lone carriage return", "\r\n", "gitcode", 1, "", empty},
        {"no -api-type: the stored gitcode stays, its form checked", "new\n", "", 0, "new", ""},
    };
    // The old token matters in both outcomes. A refused token must leave this text byte for byte,
    // and a new gitee token must move the old one to an entry of its own.
    const std::string before = "token: keep\napi_type: gitcode\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.write_user_conf(before);
        std::vector<std::string> args = {"config", "-token", "-"};
        // Without the option the run has to take the type from the file, which the last row
        // depends on.
        if (!c.api_type.empty()) args.insert(args.end(), {"-api-type", c.api_type});
        const RunResult result = box.run(args, {c.stdin_text, {}});
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.out, "");
        // The fallback is gitcode because that is the type in `before`; the two have to be changed
        // together.
        const std::string api_type = c.api_type.empty() ? "gitcode" : c.api_type;
        EXPECT_EQ(result.err, c.status == 0 ? e2e::replace_all(e2e::stored_in_file(api_type), "{home}", box.home().string())
                                            : c.err);
        // The stored gitcode token stays beside a new gitee one.
        const std::string kept = api_type == "gitee" ? "gitcode_token: keep\n" : "";
        // The token is written in base64. The row that reads "new" expects "token: bmV3" and
        // "api_type: gitcode"; a gitee row expects a third line, "gitcode_token: keep", after its
        // own two.
        const std::string after =
            c.status == 0 ? "token: " + base64_encode(c.stored) + "\napi_type: " + api_type + "\n" + kept : before;
        EXPECT_EQ(box.read_user_conf(), after);
    }
}

// The line is read with a bound: a token line longer than 64 KiB is refused and nothing is
// written, also from an endless stream without a line end, which must not fill memory.
TEST(TokenFromStdin, ALineLongerThan64KiBIsRefused) {
    // Exactly 65536 characters, the longest line still taken. The line ending does not count: with
    // "\r\n" after it the line passes, while one more letter makes 65537 and is refused.
    const std::string longest(64 * 1024, 'a');
    const std::string refused = "Abnormal exit, error: the token on standard input is longer than 64 KiB\n";
    struct LongCase {
        const char* name;
        std::string input;  // "" reads /dev/zero
        int status;
        std::string stored;
    };
    const std::vector<LongCase> cases = {
        {"64 KiB", longest + "\n", 0, longest},
        {"64 KiB and a carriage return", longest + "\r\n", 0, longest},
        {"one byte more", longest + "b\n", 1, ""},
        {"one byte more and a carriage return", longest + "b\r\n", 1, ""},
        {"1 MiB without a line end", std::string(1 << 20, 'c'), 1, ""},
        {"an endless stream without a line end", "", 1, ""},
    };
    const std::string before = "token: keep\napi_type: gitcode\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.write_user_conf(before);
        const fs::path input = box.home().parent_path() / "stdin";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the program opens it. Binary mode keeps "\r\n" as two bytes.
        std::ofstream(input, std::ios::binary) << c.input;
        // /dev/zero never ends and holds no line feed, so a reader that waits for either would
        // never return. The empty file written above is not used in that row.
        const std::string stdin_file = c.input.empty() ? "/dev/zero" : input.string();

        const RunResult result = box.run_with_stdin_file({"config", "-token", "-", "-api-type", "gitcode"}, stdin_file);

        // Generous guards: the faults grew without end until the run was killed.
        EXPECT_LT(result.seconds, 45);
        // 400 MiB, far above the 64 KiB the program has to keep, so normal variation does not fail
        // the test but unbounded reading does.
        EXPECT_LT(result.peak_kb, 400 * 1024);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.status == 0 ? e2e::replace_all(e2e::stored_in_file("gitcode"), "{home}", box.home().string())
                                            : refused);
        const std::string after = c.status == 0 ? "token: " + base64_encode(c.stored) + "\napi_type: gitcode\n" : before;
        // Compared inside EXPECT_TRUE so that a failure prints only the size. EXPECT_EQ would
        // print both texts, and the longest token alone is 87384 characters in base64.
        EXPECT_TRUE(box.read_user_conf() == after) << "the file holds " << box.read_user_conf().size() << " bytes";
    }
}

// Only a single dash means standard input. Other text waits there on purpose: if "a-" were taken
// for the dash, "from stdin" would be stored and the last comparison would fail.
TEST(TokenFromStdin, AnyOtherTokenIsTakenAsTyped) {
    Sandbox box;
    const RunResult result = box.run({"config", "-token", "a-", "-api-type", "gitcode"}, {"from stdin\n", {}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(box.read_user_conf(), "token: " + base64_encode("a-") + "\napi_type: gitcode\n");
}

// Removes only the sequences the program's own constants name. A sequence that is not in this list
// stays in the text.
std::string without_escapes(std::string text) {
    for (const std::string escape : {RESET, RED, GREEN, YELLOW, BLUE, MAGENTA, GRAY})
        text = e2e::replace_all(text, escape, "");
    return text;
}

// NO_COLOR takes every colour sequence out of a -p table and changes nothing else: the first
// column, padded and then trimmed, keeps its blanks exactly as the coloured table has them.
TEST(NoColor, PrettyTablesWithoutColourSameLayout) {
    FakeService service;
    // The first name starts with a blank and the second ends in a Chinese character, given as a
    // JSON escape. Both put the padding and trimming of a column to the test, which is where a
    // layout could shift once the colours are gone.
    service.on("GET", "/orgs/kestrune/repos",
               R"([{"full_name": " kestrune/a", "public": true, "html_url": "https://h/a"},)"
               R"( {"full_name": "kestrune/\u4e2d", "public": false, "html_url": "https://h/b"}])");
    Sandbox box(service.base_url());
    box.set_token(kToken, "gitee");
    // The column choices put different columns first and last, since the first one is padded and
    // trimmed. The coloured run of the same arguments is the reference for each.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"show", "repo", "-p"},
                                                  {"show", "repo", "-p", "-c", "state"},
                                                  {"show", "repo", "-p", "-c", "full_name"}}) {
        SCOPED_TRACE(args.back());
        const RunResult coloured = box.run(args);
        ASSERT_EQ(coloured.status, 0) << coloured.err;
        // Without this check the comparisons below would also pass for a table that had no colour
        // to begin with.
        ASSERT_NE(coloured.out.find('\x1b'), std::string::npos);
        EXPECT_EQ(box.run(args, {"", {"NO_COLOR="}}).out, coloured.out) << "an empty NO_COLOR changes nothing";
        // The value is not interpreted: "0" and "false" switch colour off just as "1" does. Only
        // the empty value, checked above, leaves it on.
        for (const char* value : {"NO_COLOR=1", "NO_COLOR=0", "NO_COLOR=false"}) {
            const RunResult plain = box.run(args, {"", {value}});
            EXPECT_EQ(plain.status, 0) << value;
            EXPECT_EQ(plain.out, without_escapes(coloured.out)) << value;
            // Needed besides the equality above: an escape missing from without_escapes would
            // survive in both texts, and they would still be equal.
            EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << value;
        }
    }
    const std::vector<std::string> lines = {"show", "repo"};
    EXPECT_EQ(box.run(lines, {"", {"NO_COLOR=1"}}).out, box.run(lines).out) << "plain lines have no colour anyway";
}

// --- certificate authorities -------------------------------------------------------------------

void shell(const std::string& command) {
    // The command's output is discarded, so the exception carries the command itself. Thrown from
    // the constructor of TestAuthority, it ends the test before a service is started with missing
    // files.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// A certificate authority made for the test, and a certificate for 127.0.0.1 that it signed.
struct TestAuthority {
    fs::path folder;
    fs::path ca;            // the authority's certificate (PEM)
    fs::path other_ca;      // an authority that signed nothing here
    fs::path hashed_folder; // a folder holding the authority, hashed for OpenSSL
    // The certificate and key that HttpsService presents, signed by `ca`.
    fs::path certificate;
    fs::path key;

    // Runs the openssl program step by step, and the order counts: the folders first, then the
    // authority, then the server's request, which the authority's key signs. Everything is written
    // below `where`, and a failing step throws.
    explicit TestAuthority(const fs::path& where) : folder(where) {
        ca = folder / "ca.pem";
        other_ca = folder / "other-ca.pem";
        hashed_folder = folder / "authorities";
        certificate = folder / "server.pem";
        key = folder / "server.key";
        fs::create_directories(hashed_folder);
        const std::string dir = folder.string();
        // -nodes leaves the keys without a passphrase, since nobody is there to type one.
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        shell("openssl req -x509" + ec + " -days 2 -subj '/CN=vantle test CA' -keyout " + dir + "/ca.key -out " +
              ca.string());
        // Self-signed like the first authority but unrelated to it, so trusting this one must not
        // make the server's certificate acceptable.
        shell("openssl req -x509" + ec + " -days 2 -subj '/CN=another CA' -keyout " + dir + "/other.key -out " +
              other_ca.string());
        // Without -x509 this makes a signing request and no certificate; the x509 command below
        // turns it into one signed by the test's authority.
        shell("openssl req" + ec + " -subj '/CN=127.0.0.1' -keyout " + key.string() + " -out " + dir + "/server.csr");
        // The client connects by address, and this entry is what ties the certificate to
        // 127.0.0.1. It reaches the certificate only through -extfile in the next command, so the
        // file has to be written before that.
        std::ofstream(folder / "extensions") << "subjectAltName=IP:127.0.0.1\n";
        shell("openssl x509 -req -days 2 -in " + dir + "/server.csr -CA " + ca.string() + " -CAkey " + dir +
              "/ca.key -CAcreateserial -extfile " + dir + "/extensions -out " + certificate.string());
        // The copy has to be there before the rehash. OpenSSL finds an authority in a folder by a
        // file name made from a hash of its subject, and rehash creates those names for the files
        // it finds.
        fs::copy_file(ca, hashed_folder / "ca.pem");
        shell("openssl rehash " + hashed_folder.string());
    }
};

// An HTTPS service on 127.0.0.1 that answers every GET with an empty list and counts requests.
class HttpsService {
public:
    // The handler is set before the port is bound and the loop started, so even the first
    // connection finds it. Handler and thread both keep `this`, so the object must stay where it
    // was built.
    HttpsService(const TestAuthority& authority)
        : server_(authority.certificate.c_str(), authority.key.c_str()) {
        server_.Get(".*", [this](const httplib::Request&, httplib::Response& response) {
            ++requests_;
            response.set_content("[]", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        // The socket listens from the bind on, so connections wait in its queue until the loop runs.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // stop() makes listen_after_bind return, and only then can join() finish. In the other order
    // the destructor would wait forever, and without the join the thread's own destructor would
    // end the process.
    ~HttpsService() {
        server_.stop();
        thread_.join();
    }
    // False when the certificate or key could not be loaded or no port was bound. The test asserts
    // it first, as otherwise the rows that expect a failure would pass for the wrong reason.
    bool valid() const { return server_.is_valid() && port_ > 0; }
    std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }
    int requests() const { return requests_; }

private:
    httplib::SSLServer server_;
    int port_ = -1;
    // Atomic because the server's threads increase it while the test's thread reads it.
    std::atomic<int> requests_{0};
    std::thread thread_;
};

struct TrustCase {
    const char* name;
    std::vector<std::string> env;  // {ca}, {other}, {folder} stand for the test's files
    // Selects the checks: either one request arrives and standard error is empty, or the run fails
    // with one line about the certificate and no request arrives.
    bool reached;
};

TEST(TrustedAuthorities, SslCertFileAndDirReplaceTheSystemAuthorities) {
    Sandbox box;
    // The files lie beside the sandbox's home folder, so the sandbox has to be made first.
    const TestAuthority authority(box.home().parent_path() / "pki");
    HttpsService service(authority);
    ASSERT_TRUE(service.valid());
    // The sandbox was built without an address, because the service needs the certificates and
    // these need the sandbox's folder. The profile is therefore written afterwards, with the token
    // stored for the same API type.
    auto profile = Sandbox::default_profile(service.base_url());
    box.write_profile("gitee-conf.yaml", profile);
    box.set_token(kToken, "gitee");

    const std::vector<TrustCase> cases = {
        {"the system's authorities do not know the test's", {}, false},
        {"SSL_CERT_FILE names the authority", {"SSL_CERT_FILE={ca}"}, true},
        {"SSL_CERT_DIR names a folder holding it", {"SSL_CERT_DIR={folder}"}, true},
        {"another authority", {"SSL_CERT_FILE={other}"}, false},
        {"a folder is no file", {"SSL_CERT_FILE={folder}"}, false},
        {"a missing file is ignored", {"SSL_CERT_FILE={ca}.missing"}, false},
        {"empty values are ignored", {"SSL_CERT_FILE=", "SSL_CERT_DIR="}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> env;
        // Taken by value because the placeholders are replaced in the copy; the rows themselves
        // are const. "{ca}.missing" becomes the authority's path with a suffix, a file that does
        // not exist.
        for (std::string entry : c.env) {
            entry = e2e::replace_all(entry, "{ca}", authority.ca.string());
            entry = e2e::replace_all(entry, "{other}", authority.other_ca.string());
            env.push_back(e2e::replace_all(entry, "{folder}", authority.hashed_folder.string()));
        }
        // One service is shared by all the rows and its count keeps growing, so each row looks at
        // the difference only.
        const int before = service.requests();
        const RunResult result = box.run({"show", "repo"}, {"", env});
        if (c.reached) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(service.requests(), before + 1);
        } else {
            EXPECT_EQ(result.status, 1);
            // The failure has to be exactly one line, found by counting line feeds.
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
            EXPECT_NE(result.err.find("certificate"), std::string::npos) << result.err;
            EXPECT_EQ(result.err.find(kToken), std::string::npos) << result.err;
            EXPECT_EQ(service.requests(), before) << "nothing is sent beyond the handshake";
        }
    }
}

// libcurl's own proxy variables are honoured: requests for an unresolvable host reach the fake
// service acting as the proxy, unless no_proxy exempts the host.
TEST(Proxies, ProxyVariablesOfLibcurlAreHonoured) {
    // Names under .invalid are reserved and never resolve, so a run that succeeds must have gone
    // through the proxy.
    const std::string origin = "http://repos.invalid";
    struct ProxyCase {
        const char* name;
        std::vector<std::string> env;
        int status;
        size_t requests;
    };
    // With no_proxy the program has to look the host up itself, which fails: status 1, and the
    // proxy sees nothing.
    const std::vector<ProxyCase> cases = {
        {"http_proxy", {"http_proxy={proxy}"}, 0, 1},
        {"no_proxy exempts the host", {"http_proxy={proxy}", "no_proxy=repos.invalid"}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeService proxy;
        // A client sends a proxy the full address in the request line instead of the path alone,
        // so the answer is registered under the origin and the path together.
        proxy.on("GET", origin + "/orgs/kestrune/repos", "[]");
        Sandbox box(origin);
        box.set_token(kToken, "gitee");
        std::vector<std::string> env;
        for (const auto& entry : c.env) env.push_back(e2e::replace_all(entry, "{proxy}", proxy.base_url()));
        const RunResult result = box.run({"show", "repo", "-j"}, {"", env});
        EXPECT_EQ(result.status, c.status) << result.err;
        const auto received = proxy.requests();
        // ASSERT stops here on a wrong count, so that the first element is read only from a list
        // of the expected size.
        ASSERT_EQ(received.size(), c.requests);
        if (!received.empty()) {
            EXPECT_TRUE(received[0].target.starts_with(origin + "/orgs/kestrune/repos?")) << received[0].target;
        }
    }
}

}  // namespace
