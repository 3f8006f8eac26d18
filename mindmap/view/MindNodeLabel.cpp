#include "mindmap/view/MindNodeLabel.h"

#include "mindmap/view/SafeRichText.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

// The sum of the characters' own advances, or -1 when the text holds a
// character that shaping may join to its neighbours or draw over them (from the
// combining marks on). Cheaper than shaping: the advances come from the glyph
// cache one by one.
int unshapedWidth(const QFontMetrics& metrics, const QString& text) {
    int sum = 0;
    for (const QChar c : text) {
        if (c.unicode() >= 0x0300) return -1;
        sum += metrics.horizontalAdvance(c);
    }
    return sum;
}

}  // namespace

void MindNodeLabel::setNodeText(const QString& text) {
    nodeText = text;
    waiting = true;
    update();
}

void MindNodeLabel::showText() {
    if (!waiting) return;
    waiting = false;
    setText(SafeRichText::forDisplay(nodeText));
    setAlignment(fitsOneLine(nodeText, this) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

void MindNodeLabel::paintEvent(QPaintEvent* event) {
    showText();
    QLabel::paintEvent(event);
}

bool MindNodeLabel::fitsOneLine(const QString& text, const QLabel* label) {
    return fitsOneLine(text, label->font(), label->width());
}

bool MindNodeLabel::fitsOneLine(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    // A text is never narrower than its start: once a start fills the label the
    // rest need not be measured, and an edited text is a long HTML document.
    for (int n = std::max(width / 4, 1); n < text.size(); n *= 4) {
        const QString start = text.left(n);
        // Kerning never halves a text of such characters: far beyond the
        // label, their own advances tell without shaping.
        if (unshapedWidth(metrics, start) >= 2 * width) return false;
        if (metrics.boundingRect(start).width() >= width) return false;
    }
    return metrics.boundingRect(text).width() < width;
}
