#pragma once

#include <QObject>
#include <QSize>
#include <QString>

class QImage;

// The logo strip of the main window's title bar: an icon, then the product
// name and a smaller subtitle on one baseline, on a background colour.
class SoftWareNameService : public QObject {
    Q_OBJECT
public:
    SoftWareNameService() = default;

    // Colours as "#" and hex digits. The caller owns the picture (ARGB32, the
    // size imageSize gives). Any thread.
    QImage* makeImage(const QString& iconPath, const QString& name, const QString& nameColor, const QString& subtitle,
                      const QString& subtitleColor, const QString& background, const QString& fontFamily);
    // The picture's size, read from the icon file's header: the icon's width
    // plus the text's 200 pixels by its height.
    static QSize imageSize(const QString& iconPath);

private:
    static constexpr int TextWidth = 200;
};
