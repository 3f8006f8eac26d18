/*
 * Judges a library file by its content against its name. The type derived from the name picks the
 * test: TXT content must be UTF-8, a stem that is an MD5 must equal the file's digest, and a mind
 * map with another stem must open as an archive with a ".mind" entry first. A name that fits none
 * of these is invalid.
 */
#include "library/import/LibraryFileCheck.h"

#include "app/foundation/util/FileNameService.h"
#include "library/cache/FileType.h"
#include "library/cache/FileTypeService.h"
#include "library/import/FileHashCache.h"
#include "library/import/TxtEncoding.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
int typeOf(const QString& fileName) { return FileTypeService::getBookType(fileName); }

// A zip archive whose first entry is the map's ".mind" file.
bool isMindArchive(QFile* file) {
    const QByteArray header = file->read(30);
    if (header.size() < 30 || !header.startsWith("PK\x03\x04")) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.constData());
    // The zip header stores the name length little-endian at offset 26: bytes 0A 00 give 10, and
    // the name is then read from offset 30.
    const int nameLength = bytes[26] | (bytes[27] << 8);
    const QByteArray name = file->read(nameLength);
    return name.size() == nameLength && name.endsWith(".mind");
}
}  // namespace

QString LibraryFileCheck::promisedMd5(const QString& fileName) {
    static const QRegularExpression md5(QStringLiteral("^[0-9a-f]{32}$"));
    if (typeOf(fileName) == static_cast<int>(FileType::Txt)) return QString();
    const QString stem = FileNameService().getFileNameNoExtendFromNoDir(fileName);
    return md5.match(stem).hasMatch() ? stem : QString();
}

bool LibraryFileCheck::isValid(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    if (typeOf(name) == static_cast<int>(FileType::Txt)) {
        const QByteArray content = file.readAll();
        // The whole file was read, so a character cut at its end is a defect, not a sampling
        // effect.
        return TxtEncoding::isUtf8(content.constData(), content.size(), false);
    }
    const QString md5 = promisedMd5(name);
    if (!md5.isEmpty()) {
        file.close();
        return FileHashCache::md5(path) == md5;
    }
    return typeOf(name) == static_cast<int>(FileType::MindMap) && isMindArchive(&file);
}
