/*
 * Fills one shelf item from its book file and saves a reduced picture of the cover for it. The
 * work is passed to the BookMetaService it holds, in the order init, loadBookInfo,
 * loadAndSaveCover, clear. The cover path from the reader is split into archive and entry, the
 * entry is decoded, and the picture is written below the base path. The item itself records only
 * the relative path.
 */
#include "library/import/BookMetaLocalService.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/util/FileNameService.h"
#include "core/foundation/io/FSManager.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringList>

const QSize BookMetaLocalService::ThumbnailSize(300, 400);

namespace {
// The archive and the entry of a cover path; false when it names no entry.
bool splitCoverPath(const QString& coverPath, QString* archive, QString* entry) {
    const QString delimiter = QString::fromStdString(FSManager::Instance()->fileNameDelimiter());
    const QStringList parts = coverPath.split(delimiter);
    // Exactly two filled parts are accepted. On false the output strings are left as they were,
    // which makeCoverLocalPath uses to end up with an empty suffix.
    if (parts.size() != 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty()) return false;
    *archive = parts.at(0);
    *entry = parts.at(1);
    return true;
}
}  // namespace

BookMetaLocalService::BookMetaLocalService(FileEntity* entity, QString path) : entity(entity), service(path) {}

bool BookMetaLocalService::init() { return service.init(); }

void BookMetaLocalService::clear() { service.clear(); }

int BookMetaLocalService::loadBookInfo() { return service.getBookInfo(entity); }

QImage BookMetaLocalService::loadCover(const QString& coverPath) {
    QString archive;
    QString entry;
    if (!splitCoverPath(coverPath, &archive, &entry)) return QImage();
    return service.getImage(archive.toStdString(), entry.toStdString(), ThumbnailSize);
}

QString BookMetaLocalService::makeCoverLocalPath(const QString& coverPath) {
    QString archive;
    QString entry;
    QString suffix;
    if (splitCoverPath(coverPath, &archive, &entry))
        suffix = FileNameService().getFileExtendName(entry).toLower();
    static const QStringList accepted{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("gif"), QStringLiteral("bmp")};
    // A suffix of JPEG is lowered to jpeg and kept if Qt can write that format; webp is not in the
    // list, so such a cover is stored as png. loadAndSaveCover picks its image writer by this
    // suffix, so name and content agree.
    if (!accepted.contains(suffix) || !QImageWriter::supportedImageFormats().contains(suffix.toLatin1()))
        suffix = QStringLiteral("png");
    return AppConfigService::getThumbnailPath() + QLatin1Char('/')
           + FileNameService().getFileNameNoExtend(QLatin1Char('/') + entity->bookPath) + QLatin1Char('.') + suffix;
}

void BookMetaLocalService::loadAndSaveCover() {
    const QString coverPath = service.getBookCoverPath();
    QString archive;
    QString entry;
    if (!splitCoverPath(coverPath, &archive, &entry)) return;
    const QString relative = makeCoverLocalPath(coverPath);
    const QImage cover = loadCover(coverPath);
    // Written beside its final name and renamed only when complete.
    QSaveFile file(AppConfigService::getBasePath() + QLatin1Char('/') + relative);
    // The commit comes last in the chain. When an earlier step fails it is not reached, and
    // QSaveFile drops its temporary file, leaving a thumbnail already at that path unchanged.
    const bool saved = !cover.isNull() && file.open(QIODevice::WriteOnly)
                       && cover.save(&file, QFileInfo(relative).suffix().toLatin1().constData()) && file.commit();
    entity->coverPath = saved ? relative : QString();
}
