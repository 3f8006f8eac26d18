/*
 * Reduces a stored path to its last component, tests that name by type and stem, and joins it to a
 * configured folder. Book and cover paths pass the same resolve step and differ in the folder and
 * the names they accept. An empty string is the one sign of refusal, so callers must test for it
 * before using the result.
 */
#include "library/cache/LibraryPathGuard.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/util/FileNameService.h"
#include "library/cache/FileType.h"
#include "library/cache/FileTypeService.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// The stem of a library file: the content's MD5, or the user id and the time
// of a new mind map.
const QRegularExpression kMd5Stem(QStringLiteral("^[0-9a-f]{32}$"));
const QRegularExpression kMindStem(QStringLiteral("^-?[0-9]+_[0-9]+$"));

bool hasLibraryStem(const QString& name, bool allowMindMapStem) {
    const QString stem = FileNameService().getFileNameNoExtendFromNoDir(name);
    if (kMd5Stem.match(stem).hasMatch()) return true;
    return allowMindMapStem && kMindStem.match(stem).hasMatch();
}

// Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text; a trailing slash leaves an
// empty name.
QString lastComponent(const QString& storedPath) {
    return storedPath.mid(storedPath.lastIndexOf(QLatin1Char('/')) + 1);
}
}  // namespace

bool LibraryPathGuard::isBookFileName(const QString& name) {
    const int type = FileTypeService::getBookType(name);
    if (type == static_cast<int>(FileType::Other)) return false;
    return hasLibraryStem(name, type == static_cast<int>(FileType::MindMap));
}

QString LibraryPathGuard::bookFilePath(const QString& storedPath) {
    const QString name = lastComponent(storedPath);
    if (!isBookFileName(name)) return QString();
    return resolve(AppConfigService::getFilePath(), name);
}

QString LibraryPathGuard::coverFilePath(const QString& storedPath) {
    const QString name = lastComponent(storedPath);
    if (FileTypeService::getBookType(name) != static_cast<int>(FileType::Image) || !hasLibraryStem(name, false))
        return QString();
    return resolve(AppConfigService::getThumbnailPath(), name);
}

QString LibraryPathGuard::resolve(const QString& relativeFolder, const QString& name) {
    const QString base = QFileInfo(AppConfigService::getBasePath()).canonicalFilePath();
    // canonicalFilePath is empty for a folder that doesn't exist, so a missing base ends here.
    if (base.isEmpty() || base == QLatin1String("/")) return QString();
    const QString folder = QFileInfo(base + QLatin1Char('/') + relativeFolder).canonicalFilePath();
    // The added slash keeps "/data/lib2" from passing as a folder inside "/data/lib".
    if (folder.isEmpty() || !folder.startsWith(base + QLatin1Char('/'))) return QString();
    const QString path = folder + QLatin1Char('/') + name;
    // A link in place of the file could point anywhere, also once it dangles.
    if (QFileInfo(path).isSymLink()) return QString();
    // The file itself need not exist.
    return path;
}
