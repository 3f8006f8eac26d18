#pragma once

#include <QString>

// Node texts are HTML, and a label renders HTML with everything it names:
// an image or background given as a file path or URL would be read from disk.
// A map may come from anyone, so its texts are shown only after the parts that
// name outside resources are dropped.
class SafeRichText {
public:
    // Plain text as it is; rich text without images, background images and linked style sheets.
    static QString forDisplay(const QString& text);
};
