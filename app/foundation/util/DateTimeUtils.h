#pragma once

#include <QString>

// The current time as a stamp.
class DateTimeUtils {
public:
    // Milliseconds since the epoch (UTC).
    static qint64 getTimes();
    // getTimes() in decimal.
    static QString getTimesString();
};
