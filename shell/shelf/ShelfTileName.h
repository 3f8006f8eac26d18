#pragma once

#include "app/foundation/widget/LabelWidget.h"

#include <QTextLayout>

// A tile's name under its cover: plain text wrapped to the tile, a name too
// wide elided at its end and a narrow one centred, in the shelf's ink on a
// transparent ground. The name is laid out once
// and drawn from that layout, line for line where the label would draw it,
// for every tile on screen is painted again at each scroll step; anything
// unusual (rich or selectable text, a frame, margin or indent, another
// alignment, line breaks or tabs, right-to-left text...) takes the label's
// own drawing. Fitted names are kept per face, so a tile bound again to a
// name it showed before measures nothing.
class ShelfTileName : public LabelWidget {
    Q_OBJECT
public:
    explicit ShelfTileName(QWidget* parent = nullptr);

    // Shows the name as fitted for the tile, or nothing for an empty one.
    void showName(const QString& name);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool drawsItself() const;
    void layOut();

    QString faceKey;
    QTextLayout layout;
    Qt::Alignment laidAlignment;
    bool laidOut = false;
    // The laid-out text holds nothing the label would draw otherwise.
    bool simpleText = false;
};
