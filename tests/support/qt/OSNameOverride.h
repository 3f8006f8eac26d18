#pragma once

#include <QString>

// Makes SystemService::getOSName report the given name while the object lives,
// so tests can take the "WINDOWS" and "MAC" branches on any machine. Restores
// the previous override on destruction. Use from the test's main thread only,
// while no other thread asks for the name.
class OSNameOverride {
public:
    explicit OSNameOverride(const QString& osName);
    ~OSNameOverride();
    OSNameOverride(const OSNameOverride&) = delete;
    OSNameOverride& operator=(const OSNameOverride&) = delete;

private:
    QString previous;
};
