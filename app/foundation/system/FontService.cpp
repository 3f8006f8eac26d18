#include "app/foundation/system/FontService.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QResource>
#include <QStringList>
#include <QtEndian>

#include <fontconfig/fontconfig.h>

#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace {

// The file of the family's regular face as fontconfig matches it and the
// face's index in it, or an empty file when it matches another family.
struct InstalledFace {
    QString file;
    int index = 0;
};

InstalledFace installedFace(const QString& family) {
    InstalledFace found;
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
        found.file = QString::fromUtf8(reinterpret_cast<const char*>(file));
        FcPatternGetInteger(match, FC_INDEX, 0, &found.index);
    }
    FcPatternDestroy(match);
    return found;
}

// A collection file (TrueType "ttcf") holds several faces, and the toolkit
// registers every one, reading all the characters of each: for WenQuanYi's,
// its Mono face as well, half the registration's work. The header of this
// process's copy is made to name the family's face alone. False for a
// collection without that face.
bool keepOneFace(uchar* bytes, qint64 size, int index) {
    // The tag, the version, the count of faces, then each face's offset, all
    // big-endian.
    if (size < 12 || std::memcmp(bytes, "ttcf", 4) != 0) return true;
    const quint32 faces = qFromBigEndian<quint32>(bytes + 8);
    if (index < 0 || static_cast<quint32>(index) >= faces || size < 12 + 4 * static_cast<qint64>(faces)) return false;
    std::memmove(bytes + 12, bytes + 12 + 4 * index, 4);
    qToBigEndian<quint32>(1, bytes + 8);
    return true;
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

namespace {

// The installed families registered from a mapping of their file, and those
// mappings, which stay for the process: faces read them until it ends.
struct SharedFaces {
    struct Mapping {
        QFile* file;
        uchar* bytes;
        qint64 size;
    };
    std::mutex lock;
    std::set<QString> families;
    std::vector<Mapping> mappings;
};

SharedFaces& sharedFaces() {
    static auto* const shared = new SharedFaces;
    return *shared;
}

}  // namespace

bool FontService::shareInstalledFamily(const QString& family) {
    SharedFaces& shared = sharedFaces();
    std::lock_guard<std::mutex> locker(shared.lock);
    if (shared.families.count(family) != 0) return true;
    const InstalledFace face = installedFace(family);
    if (face.file.isEmpty()) return false;
    auto* file = new QFile(face.file);
    // Private: a collection's header is changed in this copy alone; the pages
    // left as they are stay those of the file.
    uchar* bytes = file->open(QIODevice::ReadOnly) ? file->map(0, file->size(), QFileDevice::MapPrivateOption) : nullptr;
    if (bytes == nullptr || !keepOneFace(bytes, file->size(), face.index) ||
        QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<int>(file->size()))) < 0) {
        delete file;
        return false;
    }
    shared.mappings.push_back({file, bytes, file->size()});
    shared.families.insert(family);
    return true;
}

bool FontService::sharesFamily(const QString& family) {
    SharedFaces& shared = sharedFaces();
    std::lock_guard<std::mutex> locker(shared.lock);
    return shared.families.count(family) != 0;
}

void FontService::handBackSharedFaces() {
#if defined(Q_OS_UNIX)
    SharedFaces& shared = sharedFaces();
    std::lock_guard<std::mutex> locker(shared.lock);
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    // The first page holds the header a collection's copy changed: given
    // back, it would be read from the file as it was.
    for (const SharedFaces::Mapping& mapping : shared.mappings) {
        if (mapping.size > page) ::madvise(mapping.bytes + page, static_cast<size_t>(mapping.size - page), MADV_DONTNEED);
    }
#endif
}
