/*
 * Parses a decimal prefix as a long and clamps it before narrowing, so "99999999999" gives the
 * largest int.
 */
#include "core/parse/xhtml/AttributeNumber.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

int AttributeNumber::leading(const char* text)
{
    const long value = std::strtol(text, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
