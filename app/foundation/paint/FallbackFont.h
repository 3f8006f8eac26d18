#pragma once

#include <QFont>
#include <QString>

// The face that draws what the chosen face lacks (marks such as U+301C that
// some CJK faces leave out): installed by scripts/setup.sh (Debian
// fonts-droid-fallback). Measuring and painting name it the same way, so a
// character takes the width it is drawn with.
class FallbackFont {
public:
    static QString family() { return QStringLiteral("Droid Sans Fallback"); }
    // The face that draws punctuation of ambiguous width (curly quotes and
    // apostrophes, dashes) that Latin or Cyrillic text sets narrow: a CJK
    // reading face draws those a full cell wide. Debian fonts-dejavu-core.
    static QString narrowMarks() { return QStringLiteral("DejaVu Sans"); }

    // Sets the font's face, with the fallback behind it.
    static void setFamily(QFont& font, const QString& face)
    {
        font.setFamily(face);
        font.setFamilies({face, family()});
    }
};
