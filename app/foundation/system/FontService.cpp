#include "app/foundation/system/FontService.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QResource>
#include <QStringList>

QString FontService::loadFontFamilyFromFiles(const QString& path) {
    // A font stored uncompressed in the program is read where it lies: a copy
    // of its megabytes would be fresh memory for the process to fault in.
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data()) {
        return registered(QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), static_cast<int>(resource.size()))));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "Open font file error";
        return QString();
    }
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    file.close();
    return registered(id);
}

QString FontService::registered(int id) {
    if (id < 0) return QString();
    return QFontDatabase::applicationFontFamilies(id).value(0);
}
