#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QString>

#include <cstddef>
#include <utility>
#include <vector>

class QPaintDevice;

// Words drawn as one shaped text (right-to-left words), shaped once per face
// and text: a page repeats its words, and shaping each again at every paint
// costs more than drawing the rest of the page. Used on one thread; bounded.
class ShapedWords {
public:
    // Letters and marks shaped as one text at most: a longer
    // run, which no language writes as one word, is shaped in pieces, since
    // a shaper's work on one cluster of thousands of marks grows with the
    // square of its length.
    static constexpr std::size_t MostUnits = 128;

    struct Shape {
        // From an origin at the top of the word's line box, its start at x 0.
        QList<QGlyphRun> runs;
        qreal width = 0;
        qreal ascent = 0;
    };

    const Shape& shape(const QFont& font, QPaintDevice* device, const QString& text);

private:
    static Shape shaped(const QFont& font, QPaintDevice* device, const QString& text);
    static bool lacksGlyphs(const Shape& shape);

    static constexpr int MaxWords = 4096;
    // A page's few faces, each with its words by their text.
    std::vector<std::pair<QFont, QHash<QString, Shape>>> faces;
    int words = 0;
};
