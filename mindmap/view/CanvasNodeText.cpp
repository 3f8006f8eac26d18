/*
 * Draws a node's text straight onto the canvas the way a framed, word-wrapping QLabel would. paint
 * compares the text, size and font with those of the last layout and calls prepare only when one
 * of them differs, so repainting an unchanged node costs just the drawing. prepare decides between
 * plain and rich text, and whether document is set then tells paint which way to draw.
 */
#include "mindmap/view/CanvasNodeText.h"

#include "mindmap/view/InertTextDocument.h"
#include "mindmap/view/MindNodeLabel.h"
#include "mindmap/view/SafeRichText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>

CanvasNodeText::CanvasNodeText() = default;
CanvasNodeText::~CanvasNodeText() = default;

// The label's way with its text, for a label of the node's size with the
// node label's border, no margin and its word wrap.
void CanvasNodeText::prepare(const QString& text, QSize size, const QFont& font) {
    source = text;
    laidOutSize = size;
    laidOutFont = font;
    prepared = true;
    shownText = SafeRichText::forDisplay(text);
    const int border = MindNodeLabel::BorderWidth;
    const QRect contents = QRect(QPoint(0, 0), size).adjusted(border, border, -border, -border);
    // Measured on the raw text against the full width, border included, exactly as
    // MindNodeLabel::showText does, so the text keeps its alignment when a widget takes its place.
    const int width = size.width();
    const int align = (MindNodeLabel::fitsOneLine(text, font, width) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter) |
                      Qt::TextWordWrap;
    const bool rich = Qt::mightBeRichText(shownText);
    const Qt::LayoutDirection direction =
        rich ? Qt::LeftToRight : (shownText.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    // A framed label indents a text aligned to a side by half an x.
    QRect area = contents;
    const int indent = QFontMetrics(font).horizontalAdvance(QLatin1Char('x')) / 2;
    const Qt::Alignment visual = QStyle::visualAlignment(direction, Qt::Alignment(align));
    if (visual & Qt::AlignLeft) area.setLeft(area.left() + indent);
    else if (visual & Qt::AlignRight) area.setRight(area.right() - indent);

    if (!rich) {
        // paint takes a document as the sign of rich text, so one left by an earlier text has to
        // go.
        document.reset();
        flags = align | (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
        textRect = area;
        return;
    }
    if (!document) document = std::make_unique<InertTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(font);
    document->setHtml(shownText);
    QTextOption option = document->defaultTextOption();
    option.setAlignment(Qt::Alignment(align));
    option.setWrapMode(QTextOption::WordWrap);
    document->setDefaultTextOption(option);
    QTextFrameFormat frame = document->rootFrame()->frameFormat();
    frame.setMargin(0);
    document->rootFrame()->setFrameFormat(frame);
    // The width must be set before the height is read, because wrapping decides the height. In an
    // area 40 high, a text 24 high starts 8 down; one 60 high gives -10, which is raised to 0.
    document->setTextWidth(area.width());
    // Centred vertically, never above the top.
    const qreal height = document->documentLayout()->documentSize().height();
    const qreal top = std::max((area.height() - height) / 2, qreal(0));
    textRect = QRectF(area.x(), area.y() + top, area.width(), area.height()).toAlignedRect();
}

void CanvasNodeText::paint(QPainter* painter, const QString& text, const QRect& rect, const QFont& font,
                           const QPalette& palette) {
    // The colour is not compared: the palette is applied at each draw, so a new text colour needs
    // no new layout.
    if (!prepared || laidOutSize != rect.size() || laidOutFont != font || source != text)
        prepare(text, rect.size(), font);
    if (shownText.isEmpty()) return;
    painter->save();
    // As a label's own painter: the canvas's lines leave theirs on.
    painter->setRenderHints(painter->renderHints(), false);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->translate(rect.topLeft());
    // The label draws nothing outside itself.
    painter->setClipRect(QRect(QPoint(0, 0), rect.size()), Qt::IntersectClip);
    if (document) {
        painter->translate(textRect.topLeft());
        painter->setClipRect(QRect(QPoint(0, 0), textRect.size()), Qt::IntersectClip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette;
        document->documentLayout()->draw(painter, context);
    } else {
        painter->setFont(font);
        painter->setPen(QPen(palette.brush(QPalette::WindowText), painter->pen().widthF()));
        painter->drawText(textRect, flags, shownText);
    }
    painter->restore();
}
