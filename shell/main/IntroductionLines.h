#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QVector>
#include <QWidget>

#include <future>
#include <optional>

class QPainter;

// A run of plain-text lines of the introduction panel painted by one widget,
// placed and drawn as a column of labels would place and draw them (each at
// its wrapped height, 10 pixels apart): one widget to build, style and lay
// out instead of one label per line.
class IntroductionLines : public QWidget {
public:
    struct Line {
        QString text;
        QFont font;
        // Invalid: the widget's own text colour.
        QColor colour;
        bool wrap = true;
    };

    // The lines laid out and drawn once at a width over a plain ground, as
    // the widget would lay them out and draw them with the font, text colour
    // and dots per inch it was made for: any thread can make it (each thread
    // loads its own glyphs), and the widget then loads none for what it
    // matches.
    struct Drawing {
        int width = -1;
        QFont font;
        QColor text;
        int dpi = 0;
        QVector<int> heights;
        // The widest unwrapped line's width.
        int unwrappedWidth = 0;
        QImage picture;
    };

    static constexpr int Spacing = 10;

    explicit IntroductionLines(QVector<Line> lines, QWidget* parent = nullptr);

    static Drawing draw(const QVector<Line>& lines, int width, const QFont& font, const QColor& text, int dpi,
                        const QColor& ground);

    const QVector<Line>& lines() const { return shown; }
    // The width its column lays it out at, where known beforehand: offered as
    // the size hint's width, so a layout asking for the height at its hint
    // (a scroll area sizing its contents) wraps the lines at the width they
    // are painted at, not once more at the widest unwrapped line's.
    void setHintWidth(int width);
    // A drawing of these lines being made elsewhere over the ground this
    // widget is shown on: waited for where first needed, and taken for the
    // heights, the minimum width and the first paint while it matches the
    // widget.
    void setDrawing(std::shared_future<Drawing> drawing);
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static int lineHeight(const Line& line, const QFont& font, int width);
    static int unwrappedWidth(const QVector<Line>& lines, const QFont& font);
    static void paintLines(QPainter& painter, const QVector<Line>& lines, const QFont& font,
                           const QVector<int>& heights, int width, const QColor& text, const QRect& exposed);
    QColor textColour() const;
    // The drawing made in this widget's font for its dots per inch, or none.
    const Drawing* matchingDrawing() const;
    // Each line's height at the width, worked out once per width.
    const QVector<int>& heightsAt(int width) const;

    QVector<Line> shown;
    int hintWidth = 0;
    mutable int heightsWidth = -1;
    mutable QVector<int> heights;
    // The drawing being made, until first needed; then what was taken of it.
    mutable std::shared_future<Drawing> drawing;
    mutable std::optional<Drawing> taken;
};
