/*
 * Checks decimal text at the limits of each type, where negating the lowest value to get its
 * digits would overflow.
 */
#include "core/foundation/text/NumService.h"

#include <gtest/gtest.h>

#include <climits>

TEST(NumService, WritesDecimalText)
{
    EXPECT_EQ(NumService::intToString(0), "0");
    EXPECT_EQ(NumService::intToString(-42), "-42");
    EXPECT_EQ(NumService::intToString(INT_MIN), "-2147483648");
    // This value assumes a 64-bit long.
    EXPECT_EQ(NumService::longToString(LONG_MAX), "9223372036854775807");
    EXPECT_EQ(NumService::longlongToString(-100000100001LL), "-100000100001");
    EXPECT_EQ(NumService::longlongToString(LLONG_MIN), "-9223372036854775808");
}
