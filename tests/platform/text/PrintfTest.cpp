/*
 * Checks that text::Printf formats output of any length and passes UTF-8 through unchanged.
 */
#include "platform/text/Printf.h"

#include <gtest/gtest.h>

namespace {

TEST(Printf, HasNoLengthLimitAndKeepsUtf8)
{
    const std::string s = text::Printf("%s-%d：%s", std::string(5000, 'x').c_str(), 42, "共");
    // ： and 共 are three bytes each.
    EXPECT_EQ(s.size(), 5000u + 3 + 3 + 3);
    EXPECT_EQ(s.substr(5000), "-42：共");
    EXPECT_EQ(text::Printf("%s", ""), "");
}

} // namespace
