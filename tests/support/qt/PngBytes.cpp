/*
 * Encodes a plain red image of the given size as PNG in memory and returns the bytes.
 */
#include "tests/support/qt/PngBytes.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

std::string pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}
