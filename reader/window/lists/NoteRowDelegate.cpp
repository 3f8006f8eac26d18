/*
 * Paints each note row as two stacked boxes, the quote above the note, and takes the texts from
 * the model's roles. setTheme() fills the colours that paint() uses, so it has to run before the
 * first painting and again on a new theme, followed by a repaint from the caller. noteRect() and
 * editorRect() work from the same heights as the painting, which keeps the editor over the note it
 * edits.
 */
#include "reader/window/lists/NoteRowDelegate.h"

#include "reader/window/lists/NoteListModel.h"

#include "app/foundation/theme/PageStyle.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int TextPadding = 10;

QFont pixelFont(const QString& family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// A wrapped text block, vertically centred and cut at its box, set in by
// half an "x" on the left as a framed label sets in its text.
void drawBlock(QPainter* painter, const QRect& box, const QFont& font, const QColor& color, const QString& text)
{
    const int indent = QFontMetrics(font).horizontalAdvance(QLatin1Char('x')) / 2;
    // Saved and restored so that the clip, font and pen do not reach the next block or row.
    painter->save();
    painter->setClipRect(box);
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(box.adjusted(indent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    painter->restore();
}

void drawBottomLine(QPainter* painter, const QRect& box, const QColor& color)
{
    // bottom() is the last pixel row inside the box: for a quote box from 0 with height 70 the
    // line lies at 69.
    painter->fillRect(QRect(box.left(), box.bottom(), box.width(), 1), color);
}

}  // namespace

NoteRowDelegate::NoteRowDelegate(const QString& fontFamily, QObject* parent)
    : QStyledItemDelegate(parent), textFont(pixelFont(fontFamily, 15)), invitationFont(pixelFont(fontFamily, 13))
{
}

void NoteRowDelegate::setTheme(const PageStyle& s)
{
    background = QColor(s.listBackgroundColor);
    hoverBackground = QColor(s.listLabelBackgroundColor);
    quoteColor = QColor(s.noteListLabelColor);
    noteColor = QColor(s.noteListTextColor);
    hoverText = QColor(s.selectedTextColor);
    line = QColor(s.noteEditBorderColor);
    hoverLine = QColor(s.frameColor);
}

QString NoteRowDelegate::shownQuote(const QString& quote, int listWidth) const
{
    // About three lines of the text beside its padding, with room for the
    // words that wrap early.
    return geteElidedText(textFont, quote, 3 * listWidth - 150);
}

QString NoteRowDelegate::geteElidedText(const QFont& font, const QString& text, int width)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) >= width) {
        return metrics.elidedText(text, Qt::ElideRight, width);
    }
    return text;
}

QRect NoteRowDelegate::noteRect(const QRect& row)
{
    return QRect(row.left(), row.top() + QuoteHeight, row.width(), NoteHeight);
}

QRect NoteRowDelegate::editorRect(const QRect& row)
{
    // For a row at 0, 145 with width 300 this gives x 5, y 215, width 290 and height 70, which
    // leaves 5 pixels of the note part free below.
    return QRect(row.left() + 5, row.top() + QuoteHeight, row.width() - 10, 70);
}

void NoteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect row = option.rect;
    // The edited index is persistent, so it follows its row when others are inserted or removed;
    // when unset it matches no row.
    const bool hovered = (option.state & QStyle::State_MouseOver) && index != edited;
    painter->fillRect(row, hovered ? hoverBackground : background);

    // The hover look draws a line under both parts and lets the texts reach
    // the row's sides.
    const int padding = hovered ? 0 : TextPadding;
    const QRect quote(row.left(), row.top(), row.width(), QuoteHeight);
    const QRect note = noteRect(row);
    if (hovered) {
        drawBottomLine(painter, quote, hoverLine);
    }
    drawBottomLine(painter, note, hovered ? hoverLine : line);

    // The quote is shortened by the whole widget's width, not the row's; the row serves only when
    // the option names no widget.
    const int listWidth = option.widget ? option.widget->width() : row.width();
    // The hovered quote gives up its last pixel row to the line drawn there, as the note below
    // always does.
    drawBlock(painter, quote.adjusted(padding, 0, -padding, hovered ? -1 : 0), textFont,
              hovered ? hoverText : quoteColor, shownQuote(index.data(NoteListModel::QuoteRole).toString(), listWidth));
    drawBlock(painter, note.adjusted(padding, 0, -padding, -1),
              noteFont(index.data(NoteListModel::InvitationRole).toBool()), hovered ? hoverText : noteColor,
              index.data(NoteListModel::NoteRole).toString());
}

QSize NoteRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // A fixed height of 145, whatever the texts' length; longer text is cut in painting.
    return QSize(option.rect.width(), RowHeight);
}

void NoteRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const
{
    editor->setGeometry(editorRect(option.rect));
}
