#include "shell/shelf/ShelfCoverCache.h"

#include "app/foundation/pixmap/PixmapService.h"
#include "library/cache/LibraryPathGuard.h"

#include <QCoreApplication>
#include <QHash>
#include <QImageReader>
#include <QPointer>
#include <QThread>

#include <utility>

namespace {
// About 500 covers of 150 x 200: a few screens each way of the largest shelf.
constexpr int CacheBytes = 64 * 1024 * 1024;
// A cover file larger than this in pixels is not a thumbnail the library wrote.
constexpr qint64 MaxSourcePixels = 40LL * 1000 * 1000;
}  // namespace

std::atomic<int> ShelfCoverCache::uiThreadDecodes{0};

ShelfCoverCache::ShelfCoverCache(QObject* parent) : QObject(parent), covers(CacheBytes) {
    readers.setMaxThreadCount(2);
}

ShelfCoverCache::~ShelfCoverCache() { readers.waitForDone(); }

QString ShelfCoverCache::keyOf(const QString& coverPath, QSize size) {
    return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()) + QLatin1Char('|')
           + coverPath;
}

QPixmap ShelfCoverCache::cover(const QString& coverPath, QSize size) {
    if (const QPixmap* found = covers.object(keyOf(coverPath, size))) return *found;
    prefetch(coverPath, size);
    return {};
}

void ShelfCoverCache::prefetch(const QString& coverPath, QSize size) {
    const QString key = keyOf(coverPath, size);
    if (coverPath.isEmpty() || covers.contains(key) || running.contains(key) || failures.contains(key)) return;
    running.insert(key);
    QPointer<ShelfCoverCache> self(this);
    readers.start([self, coverPath, size] {
        const QImage image = decode(coverPath, size);
        // The cache itself is only touched on its own thread.
        QMetaObject::invokeMethod(
            self.data(), [self, coverPath, size, image]() mutable {
                if (self) self->arrived(coverPath, size, std::move(image));
            },
            Qt::QueuedConnection);
    });
}

bool ShelfCoverCache::failed(const QString& coverPath, QSize size) const {
    return failures.contains(keyOf(coverPath, size));
}

void ShelfCoverCache::arrived(const QString& coverPath, QSize size, QImage image) {
    const QString key = keyOf(coverPath, size);
    running.remove(key);
    if (image.isNull()) {
        failures.insert(key);
        return;
    }
    const int cost = image.sizeInBytes() > CacheBytes ? CacheBytes : static_cast<int>(image.sizeInBytes());
    // Moved in: the pixmap takes the decoded pixels over without a copy.
    auto* pixmap = new QPixmap(QPixmap::fromImage(std::move(image)));
    covers.insert(key, pixmap, cost);
    emit coverReady(coverPath);
}

QImage ShelfCoverCache::decode(const QString& coverPath, QSize size) {
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        ++uiThreadDecodes;
    const QString file = LibraryPathGuard::coverFilePath(coverPath);
    if (file.isEmpty()) return {};
    QImageReader reader(file);
    const QSize source = reader.size();
    if (source.isValid() && qint64(source.width()) * source.height() > MaxSourcePixels) return {};
    // The tile stretches the cover to its size, aspect ratio ignored.
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (image.size() != size) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QPixmap ShelfCoverCache::picture(const QString& resourcePath, QSize size) {
    static QHash<QString, QPixmap> pictures;
    const QString key = keyOf(resourcePath, size);
    auto found = pictures.constFind(key);
    if (found != pictures.constEnd()) return *found;
    // A picture the build also stores as its pixels is read without decoding
    // its PNG: the first shelf's tiles show one before the window's first frame.
    const QPixmap scaled =
        PixmapService::storedPicture(resourcePath).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pictures.insert(key, scaled);
    return scaled;
}

int ShelfCoverCache::decodedOnUiThread() { return uiThreadDecodes.load(); }

void ShelfCoverCache::waitForReads() {
    readers.waitForDone();
    QCoreApplication::sendPostedEvents(this);
}
