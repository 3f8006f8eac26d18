/*
 * Measures the text first; one exactly width pixels wide already goes through elidedText.
 */
#include "app/foundation/widget/TextService.h"

#include <QFontMetrics>

QString TextService::geteElidedText(QFont font, QString text, int width) {
    QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) < width) return text;
    return metrics.elidedText(text, Qt::ElideRight, width);
}
