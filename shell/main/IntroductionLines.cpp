#include "shell/main/IntroductionLines.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <utility>

namespace {

// A label's flags for its text, measured and drawn alike.
int flagsOf(const IntroductionLines::Line& line) {
    return Qt::AlignLeft | Qt::AlignVCenter | (line.wrap ? Qt::TextWordWrap : 0);
}

// Beyond any line's width: an unwrapped line is measured in it as a label does.
constexpr int UnwrappedWidth = 2000;

}  // namespace

IntroductionLines::IntroductionLines(QVector<Line> lines, QWidget* parent) : QWidget(parent), shown(std::move(lines)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QFont IntroductionLines::fontOf(const Line& line) const { return line.font.resolve(font()); }

int IntroductionLines::lineHeight(const Line& line, int width) const {
    // As a label measures: in the font as it stands, not for this device,
    // and the vertical centring left out.
    const QFontMetrics metrics(fontOf(line));
    // An empty label is a line's spacing high.
    if (line.text.isEmpty()) return metrics.lineSpacing();
    const int flags = flagsOf(line) & ~Qt::AlignVCenter;
    return metrics.boundingRect(0, 0, line.wrap ? qMax(width, 0) : UnwrappedWidth, 2000, flags, line.text).height();
}

const QVector<int>& IntroductionLines::heightsAt(int width) const {
    if (width != heightsWidth) {
        heights.clear();
        for (const Line& line : shown) heights << lineHeight(line, width);
        heightsWidth = width;
    }
    return heights;
}

bool IntroductionLines::hasHeightForWidth() const { return true; }

int IntroductionLines::heightForWidth(int width) const {
    int total = 0;
    for (int height : heightsAt(width)) total += height;
    return total + Spacing * qMax(shown.size() - 1, 0);
}

void IntroductionLines::setHintWidth(int width) {
    hintWidth = width;
    updateGeometry();
}

QSize IntroductionLines::sizeHint() const {
    // The height at the width it was last laid out in, none before: a layout
    // asks for the height at its width, and a hint must not wrap every line
    // for another.
    const int height = heightsWidth >= 0 ? heightForWidth(heightsWidth) : 0;
    return QSize(qMax(minimumSizeHint().width(), hintWidth), height);
}

QSize IntroductionLines::minimumSizeHint() const {
    // An unwrapped line cannot be narrower than its text; a wrapped one
    // breaks between any two of these lines' characters.
    int width = 0;
    for (const Line& line : shown) {
        if (!line.wrap) width = qMax(width, QFontMetrics(fontOf(line)).horizontalAdvance(line.text));
    }
    return QSize(width, 0);
}

void IntroductionLines::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QVector<int>& lineHeights = heightsAt(width());
    int top = 0;
    for (int i = 0; i < shown.size(); ++i) {
        const Line& line = shown[i];
        const QRect area(0, top, width(), lineHeights[i]);
        top += lineHeights[i] + Spacing;
        if (line.text.isEmpty() || !event->rect().intersects(area)) continue;
        painter.setFont(fontOf(line));
        painter.setPen(line.colour.isValid() ? line.colour : palette().color(foregroundRole()));
        painter.drawText(area, flagsOf(line) | Qt::TextForceLeftToRight, line.text);
    }
}

void IntroductionLines::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        heightsWidth = -1;
        updateGeometry();
    }
    QWidget::changeEvent(event);
}
