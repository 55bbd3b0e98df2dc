// Numbers in the JSON the program writes: an integer of any length keeps every digit everywhere;
// `vantle api` writes every number as the service wrote it, the listings' -j other numbers in the
// shortest form that reads back as the same double.

#include <gtest/gtest.h>

#include <string>

#include "e2e_cases.h"

using namespace e2e;

namespace {

// Integers beyond 64 bits on either side, and numbers a double cannot hold exactly or at all.
const std::string kNumbers = R"("id": 18446744073709551616, "low": -9223372036854775809, )"
                             R"("big": 123456789012345678901234567890, "pi": 3.141592653589793238462643, )"
                             R"("tiny": 2.5e-400, "e": 1E5, "z": -0)";
const std::string kIntegersWritten = R"("id": 18446744073709551616, "low": -9223372036854775809, )"
                                     R"("big": 123456789012345678901234567890, )";

}  // namespace

TEST(JsonNumbersE2E, IntegersKeepEveryDigitAndApiKeepsEveryNumber) {
    const std::string repos = "/orgs/kestrune/repos";
    const std::string first = repos + kQuery + "&page=1&per_page=3";
    const std::string repo = R"({"full_name": "k/a", "public": true, "html_url": "u", )" + kNumbers + "}";
    const std::string issue = "/repos/a/b/issues/I7";
    run_cases({
        {"api: a GET's answer as received", "gitee", {{"GET", "/user", "{" + kNumbers + "}"}}, {"api", "user"},
         gets({"/user" + kQuery}), "{" + kNumbers + "}\n", "", 0},
        {"api: indented", "gitee", {{"GET", "/user", R"({"n":[123456789012345678901234567890,2.5e-400]})"}},
         {"api", "user", "-p"}, gets({"/user" + kQuery}),
         "{\n  \"n\": [\n    123456789012345678901234567890,\n    2.5e-400\n  ]\n}\n", "", 0},
        {"api: every page as received", "gitee",
         {{"GET", first, R"([{"n":18446744073709551616},{"n":3.141592653589793238462643}])"}},
         {"api", "orgs/kestrune/repos", "-paginate"}, gets({first}),
         "[{\"n\": 18446744073709551616}, {\"n\": 3.141592653589793238462643}]\n", "", 0},
        {"api: a write's answer as received", "gitcode", {{"POST", "/user/keys", R"({"id":-9223372036854775809,"f":1.50})"}},
         {"api", "-X", "POST", "user/keys"}, {{"POST", "/user/keys" + kQuery, "{}"}},
         "{\"id\": -9223372036854775809, \"f\": 1.50}\n", "", 0},
        {"a listing's -j: integers exact, other numbers as the shortest double", "gitee", {{"GET", first, "[" + repo + "]"}},
         {"show", "repo", "-j"}, gets({first}),
         R"([{"full_name": "k/a", "public": true, "html_url": "u", )" + kIntegersWritten +
             R"("pi": 3.141592653589793, "tiny": 0.0, "e": 100000.0, "z": 0}])",
         "", 0},
        {"a management command's answer: integers exact", "gitee",
         {{"GET", issue, R"({"number":"I7","id":123456789012345678901234567890,"w":1e400})"}},
         {"issue", "-cmd", "get", "-user", "a", "-repo", "b", "-number", "I7", "-show"}, gets({issue + kQuery}),
         "{\"number\": \"I7\", \"id\": 123456789012345678901234567890, \"w\": 1e400}\n", "", 0},
    });
}
