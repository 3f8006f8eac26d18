#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A picture stored as its pixels as they lie in memory, behind a short header
// (size, row length, format): read back with a copy of its rows, no decoding.
// The build writes the splash this way; its PNG took some 10 million
// instructions to decode on the UI thread before the splash could show.
// Only 32-bit formats are stored.
class PixelPicture {
public:
    // Empty for an image of another format, or none.
    static QByteArray encode(const QImage& image);
    // Null for bytes that are not a whole picture of this kind.
    static QImage decode(const uchar* bytes, qint64 size);
    // The picture in the file (a resource stored uncompressed is read where it
    // lies); null when it cannot be read.
    static QImage read(const QString& path);
};
