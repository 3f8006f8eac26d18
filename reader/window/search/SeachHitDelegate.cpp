/*
 * Paints each row by laying out its markup in a temporary QTextDocument, so no widget or layout is
 * kept per row.
 */
#include "reader/window/search/SeachHitDelegate.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

SeachHitDelegate::SeachHitDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void SeachHitDelegate::setColors(QColor background, QColor hovered, QColor line, QColor text)
{
    this->background = background;
    this->hovered = hovered;
    this->line = line;
    this->text = text;
}

void SeachHitDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect rect = option.rect;
    painter->save();
    painter->fillRect(rect, option.state & QStyle::State_MouseOver ? hovered : background);
    painter->setPen(line);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    QTextDocument document;
    QFont font = option.font;
    font.setPixelSize(12);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setTextWidth(rect.width() - 20);
    document.setHtml(index.data(MarkupRole).toString());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, text);
    // Centres the text, but never above the row's top: in a 70 pixel row a 30 pixel text starts 20
    // down, a 90 pixel one at 0.
    const int top = rect.top() + qMax(0, (rect.height() - static_cast<int>(document.size().height())) / 2);
    painter->translate(rect.left() + 10, top);
    // The painter's origin is now the text's corner, so the clip is relative to it: text 20 down
    // gives a clip from -20. One pixel less in height keeps the text off the separator line.
    context.clip = QRectF(0, rect.top() - top, rect.width() - 20, rect.height() - 1);
    painter->setClipRect(context.clip);
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize SeachHitDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), RowHeight);
}
