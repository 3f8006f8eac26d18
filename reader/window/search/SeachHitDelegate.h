#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// Draws the rows of the search panel's hit list: the hit's number and its
// context as rich text on the panel's colours, 70 pixels high, the hovered row
// on the search background. Only the rows on screen are drawn, so a search
// with thousands of hits lists them at once.
class SeachHitDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int RowHeight = 70;
    // The row's markup, as an item's data.
    static constexpr int MarkupRole = Qt::UserRole;

    explicit SeachHitDelegate(QObject* parent = nullptr);

    void setColors(QColor background, QColor hovered, QColor line, QColor text);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QColor background;
    QColor hovered;
    QColor line;
    QColor text;
};
