#pragma once

#include "core/parse/host/Times.h"

#include <string>

// The core's stopwatch on the Qt clock, in milliseconds since the epoch.
class QTTimes : public Times {
public:
    void startTime() override;
    // The prefix followed by the milliseconds since startTime() in decimal.
    std::string getResult(const std::string& prefix) override;
    long long getSystemTime() override;

private:
    long long start = 0;
};
