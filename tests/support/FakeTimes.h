#pragma once

#include "core/parse/host/Times.h"

// A stopwatch on a clock that moves only when the test says so.
class FakeTimes final : public Times {
public:
    explicit FakeTimes(long long now = 1000) : now(now) {}

    void startTime() override { start = now; }
    std::string getResult(const std::string& prefix) override;
    long long getSystemTime() override { return now; }

    void advance(long long milliseconds) { now += milliseconds; }

private:
    long long now;
    long long start = 0;
};
