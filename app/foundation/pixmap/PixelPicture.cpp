#include "app/foundation/pixmap/PixelPicture.h"

#include <QFile>
#include <QResource>

#include <cstring>

namespace {

constexpr char Magic[4] = {'L', 'P', 'X', '1'};
// Magic, then width, height, row length in bytes and QImage format, each a
// 32-bit number in the machine's order (the build and the program share it).
constexpr qint64 HeaderBytes = 4 + 4 * 4;
// Larger than any picture the program stores: bounds the sizes read.
constexpr quint32 MaxSide = 16384;

bool stored(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

quint32 numberAt(const uchar* bytes, int index) {
    quint32 value = 0;
    std::memcpy(&value, bytes + 4 + 4 * index, sizeof value);
    return value;
}

}  // namespace

QByteArray PixelPicture::encode(const QImage& image) {
    if (image.isNull() || !stored(image.format())) return {};
    const quint32 numbers[] = {static_cast<quint32>(image.width()), static_cast<quint32>(image.height()),
                               static_cast<quint32>(image.width()) * 4, static_cast<quint32>(image.format())};
    QByteArray bytes(Magic, 4);
    bytes.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    for (int y = 0; y < image.height(); ++y) {
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    }
    return bytes;
}

QImage PixelPicture::decode(const uchar* bytes, qint64 size) {
    if (!bytes || size < HeaderBytes || std::memcmp(bytes, Magic, 4) != 0) return {};
    const quint32 width = numberAt(bytes, 0);
    const quint32 height = numberAt(bytes, 1);
    const quint32 rowBytes = numberAt(bytes, 2);
    const auto format = static_cast<QImage::Format>(numberAt(bytes, 3));
    if (width == 0 || height == 0 || width > MaxSide || height > MaxSide || rowBytes != width * 4 || !stored(format))
        return {};
    if (size - HeaderBytes != qint64(rowBytes) * height) return {};
    QImage image(static_cast<int>(width), static_cast<int>(height), format);
    if (image.isNull()) return {};
    // Row by row: the stored rows need not lie on the image's alignment.
    for (quint32 y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(static_cast<int>(y)), bytes + HeaderBytes + qint64(y) * rowBytes, rowBytes);
    }
    return image;
}

QImage PixelPicture::read(const QString& path) {
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data()) {
        return decode(resource.data(), resource.size());
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return decode(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
}
