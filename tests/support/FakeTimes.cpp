/*
 * Appends to the prefix the milliseconds advanced since the last startTime().
 */
#include "tests/support/FakeTimes.h"

std::string FakeTimes::getResult(const std::string& prefix)
{
    return prefix + std::to_string(now - start);
}
