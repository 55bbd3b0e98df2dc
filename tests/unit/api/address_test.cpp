/*
 * Checks fill_template with values that fit, are left over or run short.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "api/address.h"

// Values go in unchanged: "kestrune/alpha" keeps its slash, and "a b?c" is not percent-encoded.
TEST(FillTemplate, FillsPlaceholdersInOrder) {
    EXPECT_EQ(fill_template("/repos/{}/{}/pulls/{}", {"a", "b", "7"}), "/repos/a/b/pulls/7");
    EXPECT_EQ(fill_template("/repos/{}/pulls", {"kestrune/alpha"}), "/repos/kestrune/alpha/pulls");
    EXPECT_EQ(fill_template("/user", {"unused"}), "/user");
    EXPECT_EQ(fill_template("/orgs/{}/repos", {"a b?c"}), "/orgs/a b?c/repos");
    EXPECT_THROW(fill_template("/repos/{}/{}", {"only"}), std::runtime_error);
}
