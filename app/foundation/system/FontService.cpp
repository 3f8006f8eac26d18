#include "app/foundation/system/FontService.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QStringList>

QString FontService::loadFontFamilyFromFiles(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "Open font file error";
        return QString();
    }
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    file.close();
    if (id < 0) return QString();
    return QFontDatabase::applicationFontFamilies(id).value(0);
}
