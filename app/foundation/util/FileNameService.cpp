/*
 * Cuts paths by plain text search, without touching the disk; md5FileName builds on
 * getFileExtendName, which accepts both separators, while getFileName splits at "/" alone.
 */
#include "app/foundation/util/FileNameService.h"

namespace {
// The file name after the last "/" or "\": both separate folders somewhere.
QString bareName(const QString& path) {
    // A missing separator counts as -1, so a bare name is returned whole from position 0.
    const int cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}
}  // namespace

QString FileNameService::getFileExtendName(const QString& path) {
    const QString name = bareName(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString FileNameService::getFileName(const QString& path) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.mid(slash + 1);
}

QString FileNameService::getFileNameNoExtendFromNoDir(const QString& name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString FileNameService::getFileNameNoExtend(const QString& path) {
    return getFileNameNoExtendFromNoDir(getFileName(path));
}

QString FileNameService::md5FileName(const QString& md5, const QString& path) {
    // Without an extension the dot stays: "ab" and "/x/book" give "ab.".
    QString name = md5 + QLatin1Char('.') + getFileExtendName(path);
    // Separators go before the dots are folded, because removing one can bring two dots together:
    // "./." becomes "..".
    name.remove(QLatin1Char('/'));
    name.remove(QLatin1Char('\\'));
    while (name.contains(QLatin1String(".."))) name.replace(QLatin1String(".."), QLatin1String("."));
    return name;
}
