#pragma once

class QString;

// Whether a text is one plain run that a QTextLayout of its own draws as the
// toolkit's text drawing does: no line or tab breaks, no multi-length
// separator (U+009C), left to right. Widgets that keep a layout to draw from
// leave any other text to the toolkit.
class PlainTextRun {
public:
    static bool holds(const QString& text);
};
