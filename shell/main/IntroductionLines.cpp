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

QFont fontOf(const IntroductionLines::Line& line, const QFont& font) { return line.font.resolve(font); }

// Beyond any line's width: an unwrapped line is measured in it as a label does.
constexpr int UnwrappedWidth = 2000;

// Where a drawing's lines begin in its picture (see draw()).
constexpr int PictureOffset = 1;

int total(const QVector<int>& heights) {
    int sum = 0;
    for (int height : heights) sum += height;
    return sum + IntroductionLines::Spacing * qMax(heights.size() - 1, 0);
}

}  // namespace

IntroductionLines::IntroductionLines(QVector<Line> lines, QWidget* parent) : QWidget(parent), shown(std::move(lines)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

IntroductionLines::Drawing IntroductionLines::draw(const QVector<Line>& lines, int width, const QFont& font,
                                                   const QColor& text, int dpi, const QColor& ground) {
    Drawing made;
    made.width = width;
    made.font = font;
    made.text = text;
    made.dpi = dpi;
    for (const Line& line : lines) made.heights << lineHeight(line, font, width);
    made.unwrappedWidth = unwrappedWidth(lines, font);
    // Opaque, as the ground it is shown on: a glyph blends onto it as onto
    // that ground in the window. Drawn a pixel right of the picture's edge:
    // a painter moved off its device's left edge, as the paints of a widget
    // right of its window's edge are, places glyphs a little differently
    // from one at that edge.
    made.picture = QImage(PictureOffset + width, qMax(total(made.heights), 1), QImage::Format_RGB32);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    made.picture.setDotsPerMeterX(dotsPerMeter);
    made.picture.setDotsPerMeterY(dotsPerMeter);
    made.picture.fill(ground);
    {
        QPainter painter(&made.picture);
        painter.translate(PictureOffset, 0);
        paintLines(painter, lines, font, made.heights, width, text, made.picture.rect());
    }
    return made;
}

int IntroductionLines::lineHeight(const Line& line, const QFont& font, int width) {
    // As a label measures: in the font as it stands, not for this device,
    // and the vertical centring left out.
    const QFontMetrics metrics(fontOf(line, font));
    // An empty label is a line's spacing high.
    if (line.text.isEmpty()) return metrics.lineSpacing();
    const int flags = flagsOf(line) & ~Qt::AlignVCenter;
    return metrics.boundingRect(0, 0, line.wrap ? qMax(width, 0) : UnwrappedWidth, 2000, flags, line.text).height();
}

int IntroductionLines::unwrappedWidth(const QVector<Line>& lines, const QFont& font) {
    // An unwrapped line cannot be narrower than its text; a wrapped one
    // breaks between any two of these lines' characters.
    int width = 0;
    for (const Line& line : lines) {
        if (!line.wrap) width = qMax(width, QFontMetrics(fontOf(line, font)).horizontalAdvance(line.text));
    }
    return width;
}

void IntroductionLines::paintLines(QPainter& painter, const QVector<Line>& lines, const QFont& font,
                                   const QVector<int>& heights, int width, const QColor& text, const QRect& exposed) {
    int top = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const QRect area(0, top, width, heights[i]);
        top += heights[i] + Spacing;
        if (line.text.isEmpty() || !exposed.intersects(area)) continue;
        painter.setFont(fontOf(line, font));
        painter.setPen(line.colour.isValid() ? line.colour : text);
        painter.drawText(area, flagsOf(line) | Qt::TextForceLeftToRight, line.text);
    }
}

QColor IntroductionLines::textColour() const { return palette().color(foregroundRole()); }

void IntroductionLines::setDrawing(std::shared_future<Drawing> made) {
    drawing = std::move(made);
    taken.reset();
    heightsWidth = -1;
    updateGeometry();
}

const IntroductionLines::Drawing* IntroductionLines::matchingDrawing() const {
    if (drawing.valid()) {
        taken = drawing.get();
        drawing = {};
    }
    if (!taken) return nullptr;
    return taken->font == font() && taken->dpi == logicalDpiY() ? &*taken : nullptr;
}

const QVector<int>& IntroductionLines::heightsAt(int width) const {
    if (width != heightsWidth) {
        const Drawing* made = matchingDrawing();
        if (made && made->width == width) {
            heights = made->heights;
        } else {
            heights.clear();
            for (const Line& line : shown) heights << lineHeight(line, font(), width);
        }
        heightsWidth = width;
    }
    return heights;
}

bool IntroductionLines::hasHeightForWidth() const { return true; }

int IntroductionLines::heightForWidth(int width) const { return total(heightsAt(width)); }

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
    const Drawing* made = matchingDrawing();
    return QSize(made ? made->unwrappedWidth : unwrappedWidth(shown, font()), 0);
}

void IntroductionLines::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const Drawing* made = matchingDrawing();
    // Drawn a pixel to a pixel, at the width and in the colour it was drawn
    // for, by a painter moved off its device's left edge (see draw()).
    if (made && !made->picture.isNull() && made->width == width() && made->text == textColour() &&
        devicePixelRatioF() == 1 && painter.deviceTransform().dx() != 0) {
        // Clipped to the exposed region, and to the widget.
        painter.drawImage(QPoint(), made->picture, made->picture.rect().adjusted(PictureOffset, 0, 0, 0));
        // For the first frame only: the panel's whole picture is not kept for
        // the process's life, and a later paint (a scroll, an expose after a
        // cover) draws the few lines it shows.
        taken->picture = QImage();
        return;
    }
    paintLines(painter, shown, font(), heightsAt(width()), width(), textColour(), event->rect());
}

void IntroductionLines::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        heightsWidth = -1;
        updateGeometry();
    }
    QWidget::changeEvent(event);
}
