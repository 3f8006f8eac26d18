#pragma once

#include "shell/main/IntroductionLines.h"

#include <QString>
#include <QVector>

#include <future>

class QWidget;

// The function-introduction panel beside the shelf: a heading and the
// numbered lines of what the application does, in a scroll area.
class FunctionIntroduction {
public:
    // The panel's fixed width on the system.
    static int width(const QString& osName);
    // Fills the empty panel in the application font, its lines drawn by
    // the drawing given where it matches them (see drawAhead()).
    static void fill(QWidget* panel, const QString& fontName, const QString& osName,
                     std::shared_future<IntroductionLines::Drawing> drawing = {});
    // Starts drawing the panel's lines on a thread of their own, as the
    // filled panel will show them in the application's font and colours.
    static std::shared_future<IntroductionLines::Drawing> drawAhead(const QString& fontName, const QString& osName);
    struct Shown {
        QString text;
        // A section heading, drawn darker than the lines.
        bool heading = false;
    };

    // The lines as shown: empty lines and headings as they are, the others
    // numbered from 1 after each of those.
    static QVector<Shown> numberedLines();

private:
    static const QVector<Shown>& lines();
    // The lines' width in the panel.
    static int lineWidth(const QString& osName);
    static QVector<IntroductionLines::Line> paintedLines(const QString& fontName, const QString& osName);
};
