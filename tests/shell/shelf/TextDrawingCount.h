#pragma once

#include <QProxyStyle>

// A style that counts the texts widgets ask it to draw: a widget drawing from
// a layout of its own asks for none.
class TextDrawingCount : public QProxyStyle {
public:
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole) const override {
        ++count;
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    }

    mutable int count = 0;
};
