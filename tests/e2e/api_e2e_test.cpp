// `vantle api PATH` against the fake service: the token's place per API type and method, fields,
// the path's own query, -paginate with and without totals, the answer in the program's JSON form,
// and the paths refused before any request.

#include <gtest/gtest.h>

#include "e2e_cases.h"

using namespace e2e;

namespace {

// The start of a gitee write's body, left open on purpose: the last raw string is just the quote
// that ends the token's value. A case closes it with "}" when there are no fields, or continues
// with ", "name": ..." and then closes it, which also pins the token as the first key.
const std::string kBodyToken = R"({"access_token": ")" + kToken + R"(")";
// Compared with the error output as a whole, so a new option or method in the parser needs the
// same change here, in the order the usage prints it.
const std::string kUsage =
    "usage: vantle api [-h] [-X {GET,POST,PATCH,PUT,DELETE}] [-f KEY=VALUE] [-paginate] [-p] PATH\n";

// A refused command line: no request, status 2, the usage and the reason.
Case refused(const std::string& name, std::vector<std::string> args, const std::string& reason,
             bool with_usage = true) {
    // The two empty braces are the canned answers and the expected requests, so a refusal that
    // still sent something would fail the case. In the tables below, with_usage is false for
    // refusals about a field's key or about options that do not go together: those print the error
    // line alone, without the usage. The API type is fixed to gitee, because the refusals come
    // before the type could make a difference to a request.
    return Case{name, "gitee", {}, std::move(args), {}, "", (with_usage ? kUsage : "") + "vantle api: error: " + reason + "\n", 2};
}

}  // namespace

// The token's place depends on both type and method: GET and DELETE carry it in the query under
// either type, while POST, PATCH and PUT carry it in the body under gitee and in the query under
// gitcode. A query is built in a fixed order of token, the path's own query, then the fields.
// Escaping turns "q=a b&c" into "q=a%20b%26c", so a "&" inside a value cannot begin another
// parameter. In a body every field stays a text, so color=7 is sent as "7" and not as a number.
TEST(ApiE2E, SendsOneRequestWithTheTokenInItsPlace) {
    const std::string labels = "/repos/kestrune/alpha/labels";
    const std::string star = "/user/starred/kestrune/alpha";
    run_cases({
        {"a GET: the token first, the path's query, then the fields percent-encoded", "gitee",
         {{"GET", labels, R"([{"name":"bug","color":"d73a4a"}])"}},
         {"api", "repos/kestrune/alpha/labels?sort=name", "-f", "q=a b&c", "-f", "x=\xC3\xA9"},
         gets({labels + kQuery + "&sort=name&q=a%20b%26c&x=%C3%A9"}),
         "[{\"name\": \"bug\", \"color\": \"d73a4a\"}]\n", "", 0},
        {"a leading slash; -p indents; service text cannot drive the terminal", "gitcode",
         {{"GET", "/user", R"({"login":"a\u001b[31m","n":[1,2],"e":{}})"}}, {"api", "/user", "-p"},
         gets({"/user" + kQuery}),
         "{\n  \"login\": \"a\\u001b[31m\",\n  \"n\": [\n    1,\n    2\n  ],\n  \"e\": {}\n}\n", "", 0},
        {"a refused read: every attempt, the token hidden", "gitee", {{"GET", "/nowhere", R"({"message":"no"})", 404}},
         {"api", "nowhere"}, gets({"/nowhere" + kQuery, "/nowhere" + kQuery, "/nowhere" + kQuery}), "",
         "Abnormal exit, error: request http://127.0.0.1:{port}/nowhere?access_token=*** failed: status code: 404: "
         "reason: Not Found\n",
         1},
        {"POST under gitee: the token first in the body, the fields as texts", "gitee",
         {{"POST", labels, R"({"id":1})", 201}}, {"api", "-X", "POST", "repos/kestrune/alpha/labels", "-f", "name=bug", "-f", "color=7"},
         {{"POST", labels, kBodyToken + R"(, "name": "bug", "color": "7"})"}}, "{\"id\": 1}\n", "", 0},
        {"POST under gitcode: the token in the query, not in the body", "gitcode",
         {{"POST", labels, R"({"id":1})", 201}}, {"api", "-X", "POST", "repos/kestrune/alpha/labels", "-f", "name=bug"},
         {{"POST", labels + kQuery, R"({"name": "bug"})"}}, "{\"id\": 1}\n", "", 0},
        {"PATCH under gitcode without fields: an empty body", "gitcode", {{"PATCH", labels, "{}"}},
         {"api", "--method", "PATCH", "repos/kestrune/alpha/labels"}, {{"PATCH", labels + kQuery, "{}"}}, "{}\n", "", 0},
        {"PUT under gitee keeps the path's query; an empty answer prints nothing", "gitee", {{"PUT", star, "", 204}},
         {"api", "-X", "PUT", "user/starred/kestrune/alpha?watch=1"},
         {{"PUT", star + "?watch=1", kBodyToken + "}"}}, "", "", 0},
        {"DELETE under gitee: the token in the query, no body", "gitee", {{"DELETE", star, "", 204}},
         {"api", "-X", "DELETE", "user/starred/kestrune/alpha"}, {{"DELETE", star + kQuery, ""}}, "", "", 0},
        {"DELETE with a field under gitcode: a body of the fields", "gitcode", {{"DELETE", star, "", 204}},
         {"api", "-X", "DELETE", "user/starred/kestrune/alpha", "-f", "reason=spam"},
         {{"DELETE", star + kQuery, R"({"reason": "spam"})"}}, "", "", 0},
        {"a write's answer that is not JSON is shown visibly", "gitcode", {{"POST", labels, "done\x1b[2J"}},
         {"api", "-X", "POST", "repos/kestrune/alpha/labels"}, {{"POST", labels + kQuery, "{}"}}, "done^[[2J\n", "", 0},
        {"a write answered 500 is sent once", "gitee", {{"DELETE", star, R"({"message":"busy"})", 500}},
         {"api", "-X", "DELETE", "user/starred/kestrune/alpha"}, {{"DELETE", star + kQuery, ""}}, "",
         "Abnormal exit, error: delete http://127.0.0.1:{port}/user/starred/kestrune/alpha?access_token=*** failed: "
         "status code: 500: reason: Internal Server Error: text: {\"message\":\"busy\"}: the write may or may not have "
         "been made\n",
         1},
    });
}

// A page counts as full at three entries, the per_page of these addresses. Without totals, a full
// page 1 leads to page 2, whose single entry is short and ends the listing. A total does not stop
// the run by itself: with X-Total at 3 and three entries on page 1, page 2 is still asked for and
// comes back empty. An empty first page ends the listing after one request and prints "[]", even
// when -p asks for indentation. An object instead of a list is an error with status 1, since there
// is nothing to join.
TEST(ApiE2E, PaginateGetsEveryPageAsOneList) {
    const std::string repos = "/orgs/kestrune/repos";
    // The same address is expected whether type=all comes from -f or from the path's own query;
    // page and per_page go after both.
    const std::string first = repos + kQuery + "&type=all&page=1&per_page=3";
    const std::string second = repos + kQuery + "&type=all&page=2&per_page=3";
    // Exactly three entries, so this page is full and cannot be taken for the last one.
    const std::string full = R"([{"a":1},{"a":2},{"a":3}])";
    run_cases({
        {"without totals: until a page is short", "gitee", {{"GET", first, full}, {"GET", second, R"([{"a":4}])"}},
         {"api", "orgs/kestrune/repos", "-f", "type=all", "-paginate"}, gets({first, second}),
         "[{\"a\": 1}, {\"a\": 2}, {\"a\": 3}, {\"a\": 4}]\n", "", 0},
        {"with the totals of gitee, indented", "gitee",
         {{"GET", first, full, 200, {{"total_count", "4"}, {"total_page", "2"}}}, {"GET", second, R"([{"a":4}])"}},
         {"api", "orgs/kestrune/repos?type=all", "-paginate", "-p"}, gets({first, second}),
         "[\n  {\n    \"a\": 1\n  },\n  {\n    \"a\": 2\n  },\n  {\n    \"a\": 3\n  },\n  {\n    \"a\": 4\n  }\n]\n", "", 0},
        {"with the totals of gitcode; a full last page asks for one more", "gitcode",
         {{"GET", first, full, 200, {{"X-Total", "3"}}}, {"GET", second, "[]"}},
         {"api", "orgs/kestrune/repos?type=all", "-paginate"}, gets({first, second}),
         "[{\"a\": 1}, {\"a\": 2}, {\"a\": 3}]\n", "", 0},
        {"an empty listing", "gitee", {{"GET", first, "[]"}}, {"api", "orgs/kestrune/repos?type=all", "-paginate", "-p"},
         gets({first}), "[]\n", "", 0},
        {"an answer that is not a list", "gitee", {{"GET", "/user", R"({"login":"ann"})"}}, {"api", "user", "-paginate"},
         gets({"/user" + kQuery + "&page=1&per_page=3"}), "",
         "vantle: error: the answer of http://127.0.0.1:{port}/user?access_token=***&page=1&per_page=3 is not a list\n", 1},
    });
}

// The request carries the token, so a path that could leave the API's address has to be refused
// before anything is sent. Segments are judged after decoding: "%2E%2e" reads as ".." and is
// refused like the plain form. An escaped slash is refused outright, because a service that
// decodes it would see other segments than the ones checked. For "user\r\nHost: evil" the message
// names U+000D, the first bad character, which could otherwise end the request line and start a
// header.
TEST(ApiE2E, RefusesWhatCouldTakeTheTokenElsewhere) {
    // Begins the refusals about the PATH argument itself; the ones about -f, -X, -paginate or a
    // missing PATH carry their own wording.
    const std::string path = "argument PATH: ";
    run_cases({
        refused("an absolute address", {"api", "https://evil.example/user"},
                path + "an API path is relative to the API's address: no scheme"),
        refused("another host", {"api", "//evil.example/user"},
                path + "an API path holds no empty segment (\"//\"): it would leave the API's address"),
        refused("a parent segment", {"api", "user/../../x"},
                path + "an API path holds no \".\" or \"..\" segment: it would leave the API's address"),
        refused("a parent segment in escapes", {"api", "user/%2E%2e/x"},
                path + "an API path holds no \".\" or \"..\" segment: it would leave the API's address"),
        refused("an escaped slash", {"api", "user/%2f/x"}, path + "an API path holds no escaped \"/\" or \"\\\""),
        refused("a backslash", {"api", "user\\..\\x"}, path + "the character \"\\\" cannot go into an API path"),
        refused("a control character", {"api", "user\r\nHost: evil"}, path + "the character U+000D cannot go into an API path"),
        refused("a fragment", {"api", "user#x"}, path + "the character \"#\" cannot go into an API path"),
        refused("no path", {"api", ""}, path + "an API path names an endpoint below the API's address, such as user/repos"),
        refused("a token of the path's own", {"api", "user?a=1&access_token=x"},
                path + "the token takes its own place: no access_token in an API path"),
        refused("a token field", {"api", "user", "-f", "access_token=x"},
                "the token takes its own place: no access_token field", false),
        refused("a token field as some services file it", {"api", "user", "-f", "access.token[]=x"},
                "the token takes its own place: no access_token field", false),
        refused("a field without a key", {"api", "user", "-f", "=x"},
                "argument -f/--field: expected key=value, a non-empty key: '=x'"),
        refused("-paginate with a write", {"api", "-X", "POST", "user", "-paginate"}, "-paginate goes with GET only", false),
        refused("-paginate with a page of the path's own", {"api", "user/repos?page=2", "-paginate"},
                "-paginate sets page itself", false),
        refused("a method outside the choices", {"api", "-X", "TRACE", "user"},
                "argument -X/--method: invalid choice: 'TRACE' (choose from 'GET', 'POST', 'PATCH', 'PUT', 'DELETE')"),
        refused("no PATH", {"api"}, "the following arguments are required: PATH"),
    });
}

// A service decodes a query's keys before it reads them, and some drop a segment's ";" parameters
// before they resolve "." and "..": what would reach the token's key or a parent path that way is
// refused before any request; what only looks like it goes out as written.
TEST(ApiE2E, RefusesWhatAServiceDecodesIntoTheTokenOrAParent) {
    const std::string path = "argument PATH: ";
    // Each query key is compared in the form a service may read: "%5F" is "_" and "%61" is "a",
    // ";" may separate parameters as "&" does, a trailing "[]" marks a list, and "." may be read
    // as "_". All of these lead to the one name access_token.
    const std::string token = path + "the token takes its own place: no access_token in an API path";
    // A segment is cut at its ";", plain or written "%3B", before it is compared: "..;",
    // "%2e%2e;x" and "..%3Bx" all give "..", and ".;x" gives ".".
    const std::string parent = path + "an API path holds no \".\" or \"..\" segment: it would leave the API's address";
    const std::string answer = R"({"login":"ann"})";
    // The last two cases guard against refusing too much. In "q=access%5Ftoken" the name is a
    // value and not a key, and "a..;x" cut at the ";" is "a..", an ordinary name. Both expected
    // targets keep the escapes and the ";" as typed, so the decoding serves the check only and
    // never rewrites what is sent. The "%70age" case applies the same decoding to page, which
    // -paginate has to set itself.
    run_cases({
        refused("an escaped underscore", {"api", "user?access%5Ftoken=EVIL"}, token),
        refused("an escaped first letter, after another key", {"api", "user?a=1&%61ccess_token=EVIL"}, token),
        refused("lower-case escapes, no value", {"api", "user?access%5ftoken"}, token),
        refused("a key after \";\"", {"api", "user?a=1;access_token=EVIL"}, token),
        refused("a key read as a list", {"api", "user?access_token[]=EVIL"}, token),
        refused("a dot read as an underscore", {"api", "user?access.token=EVIL"}, token),
        refused("parents with parameters", {"api", "repos/..;/..;/oauth/x"}, parent),
        refused("an escaped parent with a parameter", {"api", "repos/%2e%2e;x/y"}, parent),
        refused("a parent with an escaped \";\"", {"api", "repos/..%3Bx/y"}, parent),
        refused("the current segment with a parameter", {"api", "user/.;x/repos"}, parent),
        refused("an escaped page key with -paginate", {"api", "user/repos?%70age=2", "-paginate"},
                "-paginate sets page itself", false),
        {"the token's name as a value goes out", "gitee", {{"GET", "/user", answer}}, {"api", "user?q=access%5Ftoken"},
         gets({"/user" + kQuery + "&q=access%5Ftoken"}), "{\"login\": \"ann\"}\n", "", 0},
        {"a segment whose parameter follows a name goes out", "gitee", {{"GET", "/user/a..;x", answer}},
         {"api", "user/a..;x"}, gets({"/user/a..;x" + kQuery}), "{\"login\": \"ann\"}\n", "", 0},
    });
}
