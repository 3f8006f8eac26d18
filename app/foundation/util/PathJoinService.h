#pragma once

#include <QString>

// The one rule for joining path parts: exactly one separator between two
// parts, whatever separators the parts already carry at the junction. Stored
// relative paths begin with "/" and folders end with one, so a plain
// concatenation would double them.
class PathJoinService {
public:
    // a + "/" + b without doubled separators at the junction; an empty part
    // leaves the other unchanged.
    static QString join(const QString& a, const QString& b);
    // Folds every run of "/" into one (stored paths of older versions carry "//").
    static QString collapseSeparators(QString path);
};
