#include "reader/engine/paint/PageNumberText.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextLine>
#include <QtMath>

void PageNumberText::draw(QPainter* painter, const QString& text, int left, int width, int baseline)
{
    const Laid& laid = laidOut(painter, text);
    const QTextLine line = laid.layout->lineAt(0);
    laid.layout->draw(painter, QPointF(left + (width - laid.width) / 2, baseline - line.ascent()));
}

const PageNumberText::Laid& PageNumberText::laidOut(QPainter* painter, const QString& text)
{
    const QFont& font = painter->font();
    const int dpi = painter->device()->logicalDpiY();
    for (const Laid& laid : kept) {
        if (laid.layout && laid.dpi == dpi && laid.text == text && laid.font == font) {
            return laid;
        }
    }
    Laid& laid = kept[oldest];
    oldest = (oldest + 1) % kept.size();
    laid.text = text;
    laid.font = font;
    laid.dpi = dpi;
    // Shaped as drawText shapes the text at that point: one line, no wrap.
    laid.layout = std::make_unique<QTextLayout>(text, font, painter->device());
    // Else the layout lets its shaped glyphs go at its end, and each draw shapes again.
    laid.layout->setCacheEnabled(true);
    laid.layout->beginLayout();
    QTextLine line = laid.layout->createLine();
    line.setPosition(QPointF(0, 0));
    laid.layout->endLayout();
    laid.width = qRound(line.naturalTextWidth());
    return laid;
}
