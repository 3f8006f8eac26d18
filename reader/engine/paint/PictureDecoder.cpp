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

namespace {
// Set while stopAll waits: each decoder ends after its picture in hand.
QAtomicInt stopping;
}  // namespace

PictureDecoder::PictureDecoder(std::shared_ptr<PictureStore> store, std::string bookArchive, Read read)
    : store(std::move(store)), bookArchive(std::move(bookArchive)), read(std::move(read))
{
}

QThreadPool* PictureDecoder::pool()
{
    // A thread for each decoder a store may run: a second book, or a page of
    // several pictures, need not wait for one large picture, and a picture
    // painted without need not wait for those asked for ahead.
    static QThreadPool decoding;
    static const bool sized = [] {
        decoding.setMaxThreadCount(PictureStore::MostDecodersWithAwaited);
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
        // The entry's bytes are decoded where the archive reader put them: a
        // copy of a large picture would be as many fresh pages again.
        std::unique_ptr<char[]> data;
        if (read) {
            bytes = read(request.source.archive, request.source.entry);
        } else {
            if (!zip) {
                zip = std::make_unique<QTBookZipFileService>(bookArchive);
            }
            std::size_t size = 0;
            data = zip->getData(&size, request.source.archive, request.source.entry);
            if (data && size <= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
                bytes = QByteArray::fromRawData(data.get(), static_cast<int>(size));
            }
        }
        store->put(request.key, make(bytes, request));
    }
}

QImage PictureDecoder::make(const QByteArray& bytes, const PictureStore::Request& request)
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
    // Scaled while decoding where the format can, smoothly after it where not.
    if (target.isValid() && !target.isEmpty() && target != own) {
        reader.setScaledSize(target);
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        return picture;
    }
    if (target.isValid() && !target.isEmpty() && picture.size() != target) {
        picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (request.key.grey) {
        picture = PixmapService::toImageGray(picture);
    }
    // The format the painter draws without converting.
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
}
