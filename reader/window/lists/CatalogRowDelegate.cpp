#include "reader/window/lists/CatalogRowDelegate.h"

#include "app/foundation/paint/PlainTextRun.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <memory>

namespace {
// Rows kept laid out: a long book's whole catalog, expanded.
constexpr int LayoutsKept = 8192;
}  // namespace

struct CatalogRowDelegate::Laid {
    QTextLayout layout;
    qreal height = 0;
};

CatalogRowDelegate::CatalogRowDelegate(QObject* parent) : QStyledItemDelegate(parent), layouts(LayoutsKept) {}

CatalogRowDelegate::~CatalogRowDelegate() = default;

void CatalogRowDelegate::setInks(const QColor& plain, const QColor& marked)
{
    plainInk = plain;
    markedInk = marked;
}

const CatalogRowDelegate::Laid& CatalogRowDelegate::laidOut(const QString& text, const QStyleOptionViewItem& option,
                                                           int width) const
{
    // A face's key is spelt out anew at each call: kept while the face stays.
    if (option.font != keyedFace) {
        keyedFace = option.font;
        faceKey = option.font.key();
    }
    const QString key = faceKey + QLatin1Char('\n') + QString::number(width) + QLatin1Char('\n')
                        + QString::number(int(option.textElideMode)) + QLatin1Char('\n') + text;
    if (const Laid* known = layouts.object(key)) return *known;
    // One line the width of the text's room, as the style lays an unwrapped
    // item text out; a text too wide for it is elided and laid out again.
    auto laid = std::make_unique<Laid>();
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    laid->layout.setFont(option.font);
    laid->layout.setTextOption(textOption);
    laid->layout.setCacheEnabled(true);
    const auto layOut = [&](const QString& shown) {
        laid->layout.setText(shown);
        laid->height = 0;
        laid->layout.beginLayout();
        for (QTextLine line = laid->layout.createLine(); line.isValid(); line = laid->layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, laid->height));
            laid->height += line.height();
        }
        laid->layout.endLayout();
        ++made;
    };
    layOut(text);
    if (laid->layout.lineCount() > 0 && laid->layout.lineAt(0).naturalTextWidth() > width)
        layOut(QFontMetrics(option.font).elidedText(text, option.textElideMode, width));
    const Laid& kept = *laid;
    layouts.insert(key, laid.release());
    return kept;
}

void CatalogRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    const bool drawsItself = plainInk.isValid() && !row.text.isEmpty() && PlainTextRun::holds(row.text)
                             && row.direction == Qt::LeftToRight && !(row.features & QStyleOptionViewItem::WrapText)
                             && !(row.features & QStyleOptionViewItem::HasCheckIndicator)
                             && !(row.features & QStyleOptionViewItem::HasDecoration)
                             && (row.displayAlignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeft
                             && (row.state & QStyle::State_Enabled) && !(row.state & QStyle::State_Editing)
                             && row.textElideMode != Qt::ElideNone;
    if (!drawsItself) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = row.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The text's room as the style places it, less its focus margin on each
    // side. A row without icon or check gives its text the whole room, so the
    // style is asked without the text, which it would lay out to measure.
    const QString text = row.text;
    row.text.clear();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &row, widget).adjusted(margin, 0, -margin, 0);
    const QColor ink = (row.state & (QStyle::State_Selected | QStyle::State_MouseOver)) ? markedInk : plainInk;
    const Laid& laid = laidOut(text, row, room.width());
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);
    const QRect placed = QStyle::alignedRect(row.direction, row.displayAlignment & Qt::AlignVertical_Mask,
                                             QSize(room.width(), int(laid.height)), room);
    painter->save();
    painter->setPen(ink);
    laid.layout.draw(painter, QPointF(room.x(), placed.top()));
    painter->restore();
}
