/*
 * Puts the page template into the library folder by copying it out of the compiled-in resources,
 * unless a file is there already.
 */
#include "shell/main/ResourceService.h"

#include "app/foundation/util/PathJoinService.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

const char* const ResourceService::TemplateResource = ":/resource/resource/xhtml.temp";

void ResourceService::setResourcePath(const QString& path) { folder = path; }

QString ResourceService::getXhtmlTemplete() const {
    return PathJoinService::join(folder, QStringLiteral("xhtml.temp"));
}

bool ResourceService::handleXhtmlTemplete() {
    const QString target = getXhtmlTemplete();
    if (QFileInfo::exists(target)) return true;
    qDebug().noquote() << " xhtml.temp copy to " + target;
    QFile source(QString::fromLatin1(TemplateResource));
    QSaveFile file(target);
    // The chain stops at the first failure, so a short write never reaches commit(). QSaveFile
    // writes to a temporary file and renames it on commit; without that the target does not
    // appear.
    const bool written = source.open(QIODevice::ReadOnly) && file.open(QIODevice::WriteOnly)
        && file.write(source.readAll()) == source.size() && file.commit();
    if (!written) qDebug() << " xhtml.temp copy fail......";
    return written;
}
