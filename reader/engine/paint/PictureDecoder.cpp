#include "reader/engine/paint/PictureDecoder.h"

#include "app/foundation/pixmap/PixmapService.h"
#include "app/foundation/pixmap/ZoomService.h"
#include "reader/engine/parse/QTBookZipFileService.h"

#include <QAtomicInt>
#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QThreadPool>

#include <limits>

#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#endif

namespace {
// Set while stopAll waits: each decoder ends after its picture in hand.
QAtomicInt stopping;

// The picture in RGB32, or premultiplied ARGB32 when it has transparent
// pixels: the two formats the painter draws without converting. Converted
// here, on the decoder's thread: Qt's own conversion splits a large picture
// over the application's pool and waits for it.
QImage drawable(QImage picture)
{
    if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied) {
        return picture;
    }
    if (picture.format() != QImage::Format_ARGB32) {
        return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                 : QImage::Format_RGB32);
    }
    // Most screenshots carry an alpha channel they never use: such a picture
    // is RGB32 as it stands.
    bool opaque = true;
    for (int y = 0; y < picture.height() && opaque; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(line[x]) != 255) {
                opaque = false;
                break;
            }
        }
    }
    if (opaque) {
        picture.reinterpretAsFormat(QImage::Format_RGB32);
        return picture;
    }
    for (int y = 0; y < picture.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            line[x] = qPremultiply(line[x]);
        }
    }
    picture.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return picture;
}

// An image of the size and format the reader decodes to, in memory of its own
// that goes back to the system as soon as it is freed: decoded at full size
// and freed once scaled, it would leave a hole in the decoder thread's
// allocator pool, which each decoder thread would go on holding.
QImage ownMemoryImage(QSize size, QImage::Format format)
{
#if defined(Q_OS_UNIX)
    if ((format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) && size.isValid() && !size.isEmpty()) {
        struct Mapping {
            void* start;
            std::size_t length;
        };
        const std::size_t length = 4u * static_cast<std::size_t>(size.width()) * size.height();
        void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (start != MAP_FAILED) {
            return QImage(
                static_cast<uchar*>(start), size.width(), size.height(), 4 * size.width(), format,
                [](void* info) {
                    const auto* mapping = static_cast<Mapping*>(info);
                    munmap(mapping->start, mapping->length);
                    delete mapping;
                },
                new Mapping{start, length});
        }
    }
#endif
    return QImage();
}
}  // namespace

PictureDecoder::PictureDecoder(std::shared_ptr<PictureStore> store, std::string bookArchive, Read read)
    : store(std::move(store)), bookArchive(std::move(bookArchive)), read(std::move(read))
{
}

QThreadPool* PictureDecoder::pool()
{
    // A thread for each of a store's decoders.
    static QThreadPool decoding;
    static const bool sized = [] {
        decoding.setMaxThreadCount(PictureStore::mostDecoders());
        // Image plugins and fonts go with the application object, while this
        // pool lives until the process's exit handlers.
        qAddPostRoutine(&PictureDecoder::stopAll);
        return true;
    }();
    (void)sized;
    return &decoding;
}

void PictureDecoder::stopAll()
{
    QThreadPool* decoding = pool();
    stopping.storeRelease(1);
    // Queued decoders run too, to tell their stores they end.
    decoding->waitForDone();
    stopping.storeRelease(0);
}

void PictureDecoder::run()
{
    // An archive reader of its own: the painter's is used on its thread.
    std::unique_ptr<QTBookZipFileService> zip;
    PictureStore::Request request;
    for (;;) {
        if (stopping.loadAcquire()) {
            store->forgetQueued();
        }
        if (!store->next(&request)) {
            break;
        }
        QByteArray bytes;
        if (read) {
            bytes = read(request.source.archive, request.source.entry);
        } else {
            if (!zip) {
                zip = std::make_unique<QTBookZipFileService>(bookArchive);
            }
            std::size_t size = 0;
            const std::unique_ptr<char[]> data = zip->getData(&size, request.source.archive, request.source.entry);
            if (data && size <= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
                bytes = QByteArray(data.get(), static_cast<int>(size));
            }
        }
        store->put(request.key, make(bytes, request, store.get()));
    }
}

QImage PictureDecoder::make(const QByteArray& bytes, const PictureStore::Request& request, PictureStore* room)
{
    if (bytes.isEmpty()) {
        return QImage();
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize own = reader.size();
    QSize target = request.key.size;
    if (request.source.fill && target.isValid() && own.isValid()) {
        const std::unique_ptr<QSize> cover(
            ZoomService::fillTargetSize(own.width(), own.height(), target.width(), target.height()));
        target = *cover;
    }
    const bool scaled = target.isValid() && !target.isEmpty() && target != own;
    // A JPEG decodes at a fraction of its size; other formats' readers decode
    // whole and then scale in a slower way of their own than the one below.
    if (scaled && reader.format() == "jpeg") {
        reader.setScaledSize(target);
    }
    const QSize decoded = reader.scaledSize().isValid() ? reader.scaledSize() : own;
    const std::size_t held = decoded.isValid() ? 4u * static_cast<std::size_t>(decoded.width()) * decoded.height() : 0;
    if (room != nullptr) {
        room->enterDecoding(held);
    }
    // The reader decodes into an image of its size and format when given one.
    QImage picture = ownMemoryImage(decoded, reader.imageFormat());
    if (!reader.read(&picture)) {
        picture = QImage();
    }
    if (!picture.isNull()) {
        picture = drawable(std::move(picture));
        if (scaled && picture.size() != target) {
            picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    if (room != nullptr) {
        room->leaveDecoding(held);
    }
    if (picture.isNull()) {
        return picture;
    }
    if (request.key.grey) {
        // Greyed from the colours as they are, not premultiplied; the grey
        // picture is opaque.
        if (picture.format() == QImage::Format_ARGB32_Premultiplied) {
            picture = picture.convertToFormat(QImage::Format_ARGB32);
        }
        picture = PixmapService::toImageGray(picture).convertToFormat(QImage::Format_RGB32);
    }
    return picture;
}
