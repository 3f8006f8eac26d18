#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QVector>
#include <QWidget>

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

    static constexpr int Spacing = 10;

    explicit IntroductionLines(QVector<Line> lines, QWidget* parent = nullptr);

    const QVector<Line>& lines() const { return shown; }
    // The width its column lays it out at, where known beforehand: offered as
    // the size hint's width, so a layout asking for the height at its hint
    // (a scroll area sizing its contents) wraps the lines at the width they
    // are painted at, not once more at the widest unwrapped line's.
    void setHintWidth(int width);
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont fontOf(const Line& line) const;
    int lineHeight(const Line& line, int width) const;
    // Each line's height at the width, worked out once per width.
    const QVector<int>& heightsAt(int width) const;

    QVector<Line> shown;
    int hintWidth = 0;
    mutable int heightsWidth = -1;
    mutable QVector<int> heights;
};
