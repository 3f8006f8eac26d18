/*
 * Gives the system clock's time, which can step back when adjusted.
 */
#include "app/foundation/util/DateTimeUtils.h"

#include <QDateTime>

qint64 DateTimeUtils::getTimes() {
    return QDateTime::currentMSecsSinceEpoch();
}

QString DateTimeUtils::getTimesString() {
    return QString::number(getTimes());
}
