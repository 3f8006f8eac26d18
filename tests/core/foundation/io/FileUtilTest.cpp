/*
 * Checks path normalization against a table of inputs and results.
 */
#include "core/foundation/io/FileUtil.h"

#include <gtest/gtest.h>

TEST(FileUtil, NormalizeUnixPathTable)
{
    // A ".." removes the segment before it, so "b/.." becomes empty, but a lone ".." or "." has
    // nothing to work on and stays.
    const std::pair<const char*, const char*> cases[] = {
        {"./a/b", "a/b"},      {"././a", "a"},          {"a/./b", "a/b"},      {"a//b", "a/b"},
        {"a/b/../../c", "c"},  {"a/b/../c", "a/c"},     {"b/../c", "c"},       {"a/.", "a"},
        {"a/b/..", "a"},       {"b/..", ""},            {"..", ".."},          {"", ""},
        {"a/././b", "a/b"},    {"a///b", "a/b"},        {"OEBPS/Text/../Images/x.png", "OEBPS/Images/x.png"},
        {"a/./.", "a"},        {".", "."},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(FileUtil::normalizeUnixPath(input), expected) << input;
    }
}
