/*
 * Writes integers of three widths as decimal text through one template over std::to_chars, which
 * consults no locale.
 */
#include "core/foundation/text/NumService.h"

#include <charconv>

namespace {

// Room for any 64-bit value with its sign.
constexpr int NumberBufferSize = 24;

template <typename Integer>
std::string toDecimal(Integer number)
{
    char buffer[NumberBufferSize];
    const std::to_chars_result result = std::to_chars(buffer, buffer + NumberBufferSize, number);
    // to_chars writes no terminating zero, so result.ptr is what marks the end of the digits.
    return std::string(buffer, result.ptr);
}

} // namespace

std::string NumService::intToString(int number)
{
    return toDecimal(number);
}

std::string NumService::longToString(long number)
{
    return toDecimal(number);
}

std::string NumService::longlongToString(long long number)
{
    return toDecimal(number);
}
