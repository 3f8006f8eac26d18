#pragma once

#include <algorithm>
#include <climits>
#include <string>

// Integer to decimal text, independent of the locale.
class NumService {
public:
    static std::string intToString(int number);
    static std::string longToString(long number);
    static std::string longlongToString(long long number);

    // The int nearest to value: sums of lengths from book files saturate
    // instead of overflowing.
    static int clampToInt(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }
};
