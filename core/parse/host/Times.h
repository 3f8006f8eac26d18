#pragma once

#include <string>

// The host's stopwatch.
class Times {
public:
    virtual ~Times() = default;

    // Remembers the current time.
    virtual void startTime() = 0;
    // The prefix followed by the milliseconds since startTime, in decimal.
    virtual std::string getResult(const std::string& prefix) = 0;
    // Milliseconds since the epoch.
    virtual long long getSystemTime() = 0;
};
