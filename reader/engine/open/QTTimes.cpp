/*
 * Measures elapsed wall-clock time: a clock set back between start and result gives a negative
 * number.
 */
#include "reader/engine/open/QTTimes.h"

#include <QDateTime>

void QTTimes::startTime() { start = getSystemTime(); }

std::string QTTimes::getResult(const std::string& prefix)
{
    return prefix + std::to_string(getSystemTime() - start);
}

long long QTTimes::getSystemTime() { return QDateTime::currentMSecsSinceEpoch(); }
