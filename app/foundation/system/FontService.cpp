#include "app/foundation/system/FontService.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QResource>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <set>
#include <vector>

namespace {

// The file of the family's regular face as fontconfig matches it (with every
// face a collection file holds), or empty when it matches another family.
QString installedFile(const QString& family) {
    QString found;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return found;
    bool same = false;
    FcChar8* name = nullptr;
    for (int i = 0; !same && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        same = QString::fromUtf8(reinterpret_cast<const char*>(name)).compare(family, Qt::CaseInsensitive) == 0;
    }
    FcChar8* file = nullptr;
    if (same && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        found = QString::fromUtf8(reinterpret_cast<const char*>(file));
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace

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

bool FontService::shareInstalledFamily(const QString& family) {
    static std::mutex lock;
    static std::set<QString> shared;
    // The mappings stay for the process: faces read them until it ends.
    static auto* const files = new std::vector<QFile*>;
    std::lock_guard<std::mutex> locker(lock);
    if (shared.count(family) != 0) return true;
    const QString path = installedFile(family);
    if (path.isEmpty()) return false;
    auto* file = new QFile(path);
    uchar* bytes = file->open(QIODevice::ReadOnly) ? file->map(0, file->size()) : nullptr;
    if (bytes == nullptr ||
        QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<int>(file->size()))) < 0) {
        delete file;
        return false;
    }
    files->push_back(file);
    shared.insert(family);
    return true;
}
