// Which repository or item an address names on the service's web host, and that an address
// elsewhere (another host, a look-alike, another port) names none.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "git/web_address.h"

namespace {

const std::string kWeb = "https://gitee.com";

std::string named(const std::optional<RepositoryName>& name) {
    return name ? name->owner + "/" + name->repo : "-";
}

}  // namespace

TEST(WebAddress, TheRepositoryOfARemote) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://gitee.com/o/r.git", "o/r"},
        {"https://gitee.com/o/r", "o/r"},
        {"http://Gitee.COM/o/r/", "o/r"},
        {"https://user:secret@gitee.com/o/r.git", "o/r"},
        {"ssh://git@gitee.com/o/r.git", "o/r"},
        {"ssh://git@gitee.com:2222/o/r.git", "o/r"},
        {"git@gitee.com:o/r.git", "o/r"},
        {"gitee.com:o/r", "o/r"},
        {"https://gitee.com:8443/o/r.git", "-"},
        {"https://gitee.com.evil.example/o/r.git", "-"},
        {"https://gitee.com@evil.example/o/r.git", "-"},
        {"https://evil.example/gitee.com/o/r.git", "-"},
        {"git@evil.example:gitee.com/o/r.git", "-"},
        {"file:///srv/gitee.com/o/r.git", "-"},
        {"/srv/git/o/r.git", "-"},
        {"https://gitee.com/o/r/extra.git", "-"},
        {"https://gitee.com/o/.git", "-"},
        {"https://gitee.com//r.git", "-"},
        {"git@gitee.com:o", "-"},
    };
    for (const auto& [address, expected] : cases) EXPECT_EQ(named(repository_of_remote(address, kWeb)), expected) << address;
    EXPECT_EQ(named(repository_of_remote("git@gitee.com:o/r.git", "")), "-");
}

TEST(WebAddress, AnItemByItsWebAddress) {
    struct Item {
        std::string address;
        std::string expected;  // owner/repo kind number, or "-"
    };
    const std::vector<Item> cases = {
        {"https://gitee.com/o/r/pulls/7", "o/r pulls 7"},
        {"https://gitee.com/o/r/issues/I9XK2Q", "o/r issues I9XK2Q"},
        {"https://gitee.com/o/r/pulls/7/", "o/r pulls 7"},
        {"https://gitee.com/o/r/pulls/7?tab=files#note_1", "o/r pulls 7"},
        {"https://gitee.com/o/r/pulls/7/files", "-"},
        {"https://gitee.com/o/r/merge/7", "-"},
        {"https://gitee.com/o/r/pulls/", "-"},
        {"https://gitee.com:8443/o/r/pulls/7", "-"},
        {"https://evil.example/o/r/pulls/7", "-"},
        {"ssh://git@gitee.com/o/r/pulls/7", "-"},
    };
    for (const Item& c : cases) {
        const auto item = item_of_web_address(c.address, kWeb);
        const std::string got =
            item ? item->repository.owner + "/" + item->repository.repo + " " + item->kind + " " + item->number : "-";
        EXPECT_EQ(got, c.expected) << c.address;
    }
}
