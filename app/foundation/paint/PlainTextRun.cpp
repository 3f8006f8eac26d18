/*
 * Rejects a text at its first break or separator character, then by its direction; an empty text
 * passes.
 */
#include "app/foundation/paint/PlainTextRun.h"

#include <QString>

bool PlainTextRun::holds(const QString& text) {
    for (const QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar::LineSeparator
            || c == QChar(ushort(0x9c)))
            return false;
    return !text.isRightToLeft();
}
