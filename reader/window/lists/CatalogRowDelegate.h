#pragma once

#include <QCache>
#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>

class QTextLayout;

// Draws a catalog row as the style draws it, but from a text layout made once
// per text, face, width and elide mode: a screen of rows is painted again at
// every hover step, scroll and page turn, and laying each row out anew was most
// of its cost. The style still draws the row's ground, branch and focus; only
// the plain one-line text is drawn here, in the inks of the list's sheet. A row
// with anything else (an icon, a check, wrapping, right-to-left text, another
// alignment, line breaks) takes the toolkit's own drawing.
class CatalogRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CatalogRowDelegate(QObject* parent = nullptr);
    ~CatalogRowDelegate() override;

    // The text inks the list's sheet gives a plain row and a selected or
    // hovered one; until they are set the toolkit draws the rows.
    void setInks(const QColor& plain, const QColor& marked);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Text layouts made so far: one for a row whose text fits its room, two
    // for one elided (its whole text, then the elided one); a repaint of rows
    // already drawn makes none.
    int layoutsMade() const { return made; }

private:
    struct Laid;
    const Laid& laidOut(const QString& text, const QStyleOptionViewItem& option, int width) const;

    QColor plainInk;
    QColor markedInk;
    mutable QFont keyedFace;
    mutable QString faceKey;
    mutable QCache<QString, Laid> layouts;
    mutable int made = 0;
};
