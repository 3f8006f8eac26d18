#pragma once

#include <string>

// Integer to decimal text, independent of the locale.
class NumService {
public:
    static std::string intToString(int number);
    static std::string longToString(long number);
    static std::string longlongToString(long long number);
};
