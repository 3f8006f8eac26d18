#include "app/foundation/paint/PaintService.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

PaintService::PaintService(QPainter* painter) : painter(painter) {
    // Qt 5.15 folds its high-quality mode into plain antialiasing.
    painter->setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform |
                            QPainter::Antialiasing);
}

QPainter* PaintService::getPainter() const { return painter; }

QFont PaintService::getTextFont() const { return textFont; }

void PaintService::setTextStyle(int pixelSize, bool bold, bool underline, bool italic, bool strikeOut,
                                QString* family) {
    const QFont::Weight weight = bold ? QFont::Bold : QFont::Normal;
    const QFont::Style style = italic ? QFont::StyleItalic : QFont::StyleNormal;
    const bool newFamily = family && !family->isEmpty() && textFont.family() != *family;
    // Page painters set the style before every character; handing the painter
    // the same font again would make it look up its font engine again.
    if (fontApplied && !newFamily && textFont.pixelSize() == pixelSize && textFont.weight() == weight &&
        textFont.underline() == underline && textFont.strikeOut() == strikeOut && textFont.style() == style) {
        return;
    }
    textFont.setPixelSize(pixelSize);
    textFont.setWeight(weight);
    textFont.setUnderline(underline);
    textFont.setStrikeOut(strikeOut);
    textFont.setStyle(style);
    if (newFamily) textFont.setFamily(*family);
    painter->setFont(textFont);
    fontApplied = true;
}

void PaintService::setTextColor(QColor* color) {
    if (!color) return;
    textPen = QPen(*color);
    painter->setPen(textPen);
}

void PaintService::setPen(QPen pen) { painter->setPen(pen); }

void PaintService::setFillColor(QColor* color) {
    if (color) painter->setBrush(QBrush(*color, Qt::SolidPattern));
}

void PaintService::drawString(QPointF point, std::string text) {
    painter->drawText(point, QString::fromStdString(text));
}

void PaintService::drawImage(int x, int y, int width, int height, QPixmap* pixmap) {
    if (pixmap) painter->drawPixmap(QRect(x, y, width, height), *pixmap);
}

void PaintService::drawImagePart(int x, int y, QPixmap* pixmap, QRect source) {
    if (pixmap) painter->drawPixmap(QPoint(x, y), *pixmap, source);
}

void PaintService::drawImage(QRect target, QRect source, QPixmap* pixmap) {
    if (pixmap) painter->drawPixmap(target, *pixmap, source);
}

void PaintService::drawQImage(QRect target, QRect source, QImage* image) {
    if (image) painter->drawImage(target, *image, source, Qt::AutoColor);
}

void PaintService::drawLine(int x1, int y1, int x2, int y2) { painter->drawLine(x1, y1, x2, y2); }

void PaintService::fillRectangle(int x, int y, int width, int height) {
    painter->drawRect(QRect(x, y, width, height));
}

void PaintService::fillCircle(int x, int y, int width, int height) {
    painter->drawEllipse(QRect(x, y, width, height));
}

void PaintService::drawRoundRect(const QRectF& rect, double xRadius, double yRadius, Qt::SizeMode mode) {
    painter->drawRoundedRect(rect, xRadius, yRadius, mode);
}
