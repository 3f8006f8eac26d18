#pragma once

#include <QString>

// What depends on the operating system: its name (every Windows and macOS
// branch of the application chooses by it), the path separator, the system
// language and the clipboard. All operations are static and stateless.
class SystemService {
public:
    static const QString Windows;
    static const QString MAC;
    static const QString Linux;
    static const QString UnKnow;

    // "MAC", "WINDOWS" or "UnKnow"; never "Linux".
    static QString getOSName();
    // The name for a toolkit product type ("osx"/"macos", "windows", ...),
    // compared exactly and case-sensitively.
    static QString osNameForProductType(const QString& productType);
    // "/" on every system, Windows included.
    static QString getSeparator();
    static QString getOSLanguage();
    static void copy(const QString& text);

private:
    // Set only through the test support's OSNameOverride, so tests can walk
    // the Windows and macOS branches on any machine. Empty: no override.
    static QString osNameOverride;
    friend class OSNameOverride;
};
