#pragma once

#include "reader/engine/api/Stress.h"

#include <memory>

// A mark of user "7" in book "42" from one packed position to another.
inline std::unique_ptr<Stress> stressRecord(int type, qint64 start, qint64 end, qint64 times = 0,
                                            qint64 stressId = -1)
{
    auto stress = std::make_unique<Stress>();
    stress->userId = "7";
    stress->bookId = "42";
    stress->stressType = type;
    stress->setTextStart(start);
    stress->setTextEnd(end);
    stress->times = times;
    stress->stressId = stressId;
    return stress;
}
