#pragma once

#include <QColor>
#include <QFont>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <string>

class QImage;
class QPainter;
class QPixmap;

// The drawing surface the page painters use for one paint event. It keeps the
// text font and the text pen between calls, so painters set a text style once
// and draw many strings. The painter belongs to the paint event; its font is
// set only through this wrapper (or within save and restore).
class PaintService {
public:
    explicit PaintService(QPainter* painter);
    PaintService(const PaintService&) = delete;
    PaintService& operator=(const PaintService&) = delete;

    // For drawing the wrapper does not offer (paths, page numbers).
    QPainter* getPainter() const;
    QFont getTextFont() const;

    // The family changes only when one is given and not empty.
    void setTextStyle(int pixelSize, bool bold, bool underline, bool italic, bool strikeOut, QString* family);
    void setTextColor(QColor* color);
    void setPen(QPen pen);
    // Null keeps the painter's brush.
    void setFillColor(QColor* color);

    // text is UTF-8; point is on the baseline.
    void drawString(QPointF point, std::string text);
    void drawImage(int x, int y, int width, int height, QPixmap* pixmap);
    void drawImagePart(int x, int y, QPixmap* pixmap, QRect source);
    void drawImage(QRect target, QRect source, QPixmap* pixmap);
    void drawQImage(QRect target, QRect source, QImage* image);
    void drawLine(int x1, int y1, int x2, int y2);
    // Edges x, y, x + width - 1, y + height - 1; current pen and brush.
    void fillRectangle(int x, int y, int width, int height);
    void fillCircle(int x, int y, int width, int height);
    void drawRoundRect(const QRectF& rect, double xRadius, double yRadius, Qt::SizeMode mode);

private:
    QPainter* painter;
    QPen textPen;
    QFont textFont;
    bool fontApplied = false;  // textFont is the painter's font
};
