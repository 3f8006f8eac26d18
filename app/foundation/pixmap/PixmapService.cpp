/*
 * Loads, scales, recolours and encodes pictures through static functions that keep nothing between
 * calls. The overloads funnel into one worker each: scaling ends in the version taking a QPixmap
 * and a size, grey conversion in the one taking a QImage. Per-pixel work is done on a QImage,
 * which is turned back into a QPixmap for callers that want one. A picture that does not load
 * comes out as a null or empty result.
 */
#include "app/foundation/pixmap/PixmapService.h"

#include "app/foundation/pixmap/PixelPicture.h"

#include <QBuffer>
#include <QVector>

#include <algorithm>
#include <cstring>

namespace {

// Entry i is the opaque grey of level i, such as 0xFF808080 for 128, so an index is its own
// brightness.
QVector<QRgb> greyPalette() {
    QVector<QRgb> palette(256);
    for (int i = 0; i < 256; ++i) palette[i] = 0xFF000000u + static_cast<QRgb>(i) * 0x010101u;
    return palette;
}

bool is32Bit(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// Keeps a shifted channel within a byte: qRgba masks each value, so 260 would wrap to 4.
int clampChannel(int value) { return std::clamp(value, 0, 255); }

}  // namespace

PixmapService::PixmapService(QObject* parent) : QObject(parent) {}

QPixmap PixmapService::makeScaledPixmap(const QString& path, QSize size) {
    return makeScaledPixmap(QPixmap(path), size);
}

QPixmap PixmapService::makeScaledPixmap(const QString& path) { return makeScaledPixmap(QPixmap(path)); }

QPixmap PixmapService::makeScaledPixmap(const QPixmap& pixmap, QSize size) {
    if (pixmap.isNull()) return pixmap;
    return pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QPixmap PixmapService::makeScaledPixmap(const QPixmap& pixmap) { return makeScaledPixmap(pixmap, pixmap.size()); }

QPixmap PixmapService::storedPicture(const QString& path) {
    // For icons/a.png the file icons/a.pixels is tried first; the suffix test is case-sensitive,
    // so a.PNG goes straight to QPixmap.
    if (path.endsWith(QLatin1String(".png"))) {
        const QImage pixels = PixelPicture::read(path.chopped(4) + QStringLiteral(".pixels"));
        if (!pixels.isNull()) return QPixmap::fromImage(pixels);
    }
    return QPixmap(path);
}

QImage PixmapService::toImageGray(const QImage& image) {
    QImage grey(image.size(), QImage::Format_Indexed8);
    // A null or empty source gives a null image, returned before any row is touched.
    if (grey.isNull()) return grey;
    grey.setColorTable(greyPalette());
    if (image.format() == QImage::Format_Indexed8) {
        // The indices are kept as they are; the source palette is not consulted.
        for (int y = 0; y < image.height(); ++y) std::memcpy(grey.scanLine(y), image.constScanLine(y), image.width());
        return grey;
    }
    // Every other format goes through a known 32-bit one, so no pixel stays unset.
    const QImage source = is32Bit(image.format()) ? image : image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = in[x];
            // The weights add up to 32, so the shift by 5 divides them out: white stays 255, and
            // pure red gives 2805 >> 5 = 87. Alpha is dropped.
            out[x] = static_cast<uchar>((11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) >> 5);
        }
    }
    return grey;
}

QImage PixmapService::toImageGray(const QPixmap& pixmap) { return toImageGray(pixmap.toImage()); }

QPixmap PixmapService::toPixmapGray(const QImage& image) { return QPixmap::fromImage(toImageGray(image)); }

QPixmap PixmapService::toPixmapGray(const QPixmap& pixmap) { return toPixmapGray(pixmap.toImage()); }

QPixmap PixmapService::toBright(QPixmap& pixmap, int delta) {
    // Straight (not premultiplied) alpha: a shifted channel must not exceed its alpha.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            row[x] = qRgba(clampChannel(qRed(p) + delta), clampChannel(qGreen(p) + delta),
                           clampChannel(qBlue(p) + delta), qAlpha(p));
        }
    }
    return QPixmap::fromImage(image);
}

QByteArray PixmapService::imageToBase64(const QString& path) {
    const QImage image(path);
    if (image.isNull()) return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64();
}

QPixmap PixmapService::base64ToImage(const QByteArray& text, const QString& savePath) {
    QPixmap pixmap;
    pixmap.loadFromData(QByteArray::fromBase64(text));
    // Only a picture that decoded is saved, so bad text leaves an existing file at savePath alone.
    if (!savePath.isEmpty() && !pixmap.isNull()) pixmap.save(savePath);
    return pixmap;
}
