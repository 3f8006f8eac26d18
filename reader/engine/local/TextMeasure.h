#pragma once

#include <QString>

#include <string>

class QFontMetrics;

// Widths of text in a font family at a pixel size: the one rule behind the
// core's measuring (on its parse threads) and the engine's layout, so both give
// the same width for the same character, font and size. Font metrics are
// cached per thread, so no call builds a font of its own; widths once for the
// process, so each character is measured once however many threads ask.
class TextMeasure {
public:
    // A single mark of ambiguous East Asian width takes the width of the
    // narrow marks' face (FallbackFont::narrowMarks).
    static int width(const QString& readingFamily, int pixelSize, const std::string& utf8);
    // Metrics of the family at the size (a size of 0 or less keeps the
    // toolkit's default size); valid on the calling thread until it ends.
    static const QFontMetrics& metrics(const QString& family, int pixelSize);
    // The family's descent at the size, from the metrics above (the fallback
    // face behind the family takes no part in it); once for the process, as
    // the widths, and noted by the thread that first measures a width in the
    // family at the size.
    static int descent(const QString& family, int pixelSize);
};
