#include "reader/engine/paint/ShapedWords.h"

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <utility>

const ShapedWords::Shape& ShapedWords::shape(const QFont& font, QPaintDevice* device, const QString& text)
{
    auto face = std::find_if(faces.begin(), faces.end(), [&font](const auto& f) { return f.first == font; });
    if (face != faces.end()) {
        auto known = face->second.constFind(text);
        if (known != face->second.constEnd()) {
            return *known;
        }
    }
    if (words >= MaxWords) {
        faces.clear();
        words = 0;
        face = faces.end();
    }
    if (face == faces.end()) {
        faces.emplace_back(font, QHash<QString, Shape>());
        face = faces.end() - 1;
    }
    Shape made = shaped(font, device, text);
    // The font's italic face may lack the script where its upright face, or
    // another font's, has it (an oblique Latin face without Arabic): the word
    // is drawn upright rather than as boxes.
    if (font.italic() && lacksGlyphs(made)) {
        QFont upright(font);
        upright.setItalic(false);
        Shape plain = shaped(upright, device, text);
        if (!lacksGlyphs(plain)) {
            made = std::move(plain);
        }
    }
    ++words;
    return *face->second.insert(text, made);
}

ShapedWords::Shape ShapedWords::shaped(const QFont& font, QPaintDevice* device, const QString& text)
{
    QTextLayout layout(text, font, device);
    // Set from x 0 whatever the word's own direction, which orders it within.
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    Shape made;
    if (line.isValid()) {
        made.runs = layout.glyphRuns();
        made.width = line.naturalTextWidth();
        made.ascent = line.ascent();
    }
    return made;
}

bool ShapedWords::lacksGlyphs(const Shape& shape)
{
    // Glyph 0 is a font's mark for a character it has no glyph for.
    return std::any_of(shape.runs.begin(), shape.runs.end(), [](const QGlyphRun& run) {
        const QVector<quint32> glyphs = run.glyphIndexes();
        return std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end();
    });
}
