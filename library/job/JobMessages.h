#pragma once

#include <QString>

// Failure texts of the library's jobs for faults of this machine.
class JobMessages {
public:
    // The local table refused a change that the server has made.
    static QString localStoreFailed() { return QStringLiteral("Local database error !!"); }
};
