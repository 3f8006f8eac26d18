#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <array>
#include <memory>

class QPainter;

// The page number under a page, laid out once for its text and font: the one
// layout is measured to centre it and drawn, and a repaint of the same number
// (a spread's two numbers among them) draws the layout it kept.
class PageNumberText {
public:
    // Draws the text in the painter's font and pen, centred over the width
    // from left (the half pixel left over to the left), its baseline at
    // baseline.
    void draw(QPainter* painter, const QString& text, int left, int width, int baseline);

private:
    struct Laid {
        QString text;
        QFont font;
        int dpi = 0;
        std::unique_ptr<QTextLayout> layout;
        int width = 0;
    };

    const Laid& laidOut(QPainter* painter, const QString& text);

    std::array<Laid, 2> kept;
    std::size_t oldest = 0;
};
