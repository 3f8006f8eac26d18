#include "reader/engine/paint/ShapedWords.h"

#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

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
    ++words;
    return *face->second.insert(text, made);
}
