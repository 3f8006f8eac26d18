/*
 * Hashes a file as a stream, without loading it whole into memory.
 */
#include "app/foundation/util/FileMD5Service.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

QString FileMD5Service::md5file(const QString& path) {
    if (!QFileInfo(path).isFile()) return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file)) return QString();
    // An empty file has a digest too, so empty text means failure.
    return QString::fromLatin1(hash.result().toHex());
}
