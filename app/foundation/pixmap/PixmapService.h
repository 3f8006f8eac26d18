#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

// Picture helpers of the widget kit and the page painters: loading at a size,
// grey and brightened copies, base64 text. Holds no data; the operations are
// class-wide so painters can use them without an instance.
class PixmapService : public QObject {
    Q_OBJECT
public:
    explicit PixmapService(QObject* parent);

    // Scaled to size ignoring the aspect ratio, smoothly; a picture that does
    // not load comes back as the null picture.
    static QPixmap makeScaledPixmap(const QString& path, QSize size);
    static QPixmap makeScaledPixmap(const QString& path);
    static QPixmap makeScaledPixmap(const QPixmap& pixmap, QSize size);
    static QPixmap makeScaledPixmap(const QPixmap& pixmap);

    // The picture at a PNG's path, from the pixels the build stored beside it
    // ("<name>.pixels", see PixelPicture) when there are some: a copy of its
    // rows, where the PNG's decoding costs the first window to show it some
    // 150,000 instructions a picture. Otherwise the PNG; null when neither loads.
    static QPixmap storedPicture(const QString& path);

    // An 8-bit indexed image over the 256 greys.
    static QImage toImageGray(const QImage& image);
    static QImage toImageGray(const QPixmap& pixmap);
    static QPixmap toPixmapGray(const QImage& image);
    static QPixmap toPixmapGray(const QPixmap& pixmap);

    // Red, green and blue shifted by delta and clamped to 0..255; alpha kept.
    static QPixmap toBright(QPixmap& pixmap, int delta);

    // The picture as PNG in base64 (standard alphabet, padded); empty when it does not load.
    static QByteArray imageToBase64(const QString& path);
    // Decodes base64 text of any format Qt reads; saves it too when savePath is
    // not empty, in the format its suffix names.
    static QPixmap base64ToImage(const QByteArray& text, const QString& savePath);
};
