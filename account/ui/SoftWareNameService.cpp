/*
 * Paints an icon and two texts into a new image as wide as the icon plus a fixed text area, and
 * reports that size separately without decoding the icon's pixels.
 */
#include "account/ui/SoftWareNameService.h"

#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QPainter>

QImage* SoftWareNameService::makeImage(const QString& iconPath, const QString& name, const QString& nameColor,
                                       const QString& subtitle, const QString& subtitleColor, const QString& background,
                                       const QString& fontFamily) {
    const QImage icon(iconPath);
    const int width = icon.width();
    const int height = icon.height();
    auto* image = new QImage(width + TextWidth, height, QImage::Format_ARGB32);
    image->fill(QColor(background));
    QPainter painter(image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.drawImage(0, 0, icon);

    QFont font(fontFamily);
    font.setPixelSize(20);
    // The subtitle's place follows the name's width at normal weight.
    const QFontMetrics metrics(font, image);
    // With an icon 40 pixels high and a descent of 5, the baseline is 40 - 3 - 5 = 32, so the
    // name's descenders end 3 pixels above the lower edge.
    const int baseline = height - 3 - metrics.descent();
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(QColor(nameColor));
    painter.drawText(width + 5, baseline, name);

    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(QColor(subtitleColor));
    // Of the 17 pixels, 5 repeat the name's own offset and 12 are the gap, which shrinks by
    // whatever the bold name is wider than its normal-weight measure.
    painter.drawText(width + metrics.horizontalAdvance(name) + 17, baseline, subtitle);
    return image;
}

QSize SoftWareNameService::imageSize(const QString& iconPath) {
    const QSize icon = QImageReader(iconPath).size();
    return {icon.width() + TextWidth, icon.height()};
}
