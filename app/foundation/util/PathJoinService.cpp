/*
 * Joins and tidies path texts without consulting the disk.
 */
#include "app/foundation/util/PathJoinService.h"

#include "app/foundation/system/SystemService.h"

QString PathJoinService::join(const QString& a, const QString& b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    const QString separator = SystemService::getSeparator();
    // Trims a's end and b's start, then adds one separator: "/a//" and "/b" give "/a/b", and "/"
    // with "b" gives "/b".
    int end = a.size();
    while (end > 0 && a.at(end - 1) == separator.at(0)) --end;
    int start = 0;
    while (start < b.size() && b.at(start) == separator.at(0)) ++start;
    return a.left(end) + separator + b.mid(start);
}

QString PathJoinService::collapseSeparators(QString path) {
    const QString separator = SystemService::getSeparator();
    // One pass only halves a long run, hence the repeat: "////" becomes "//", then "/".
    const QString doubled = separator + separator;
    while (path.contains(doubled)) path.replace(doubled, separator);
    return path;
}
