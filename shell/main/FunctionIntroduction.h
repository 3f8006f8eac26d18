#pragma once

#include <QString>
#include <QVector>

class QWidget;

// The function-introduction panel beside the shelf: a heading and the
// numbered lines of what the application does, in a scroll area.
class FunctionIntroduction {
public:
    // The panel's fixed width on the system.
    static int width(const QString& osName);
    // Fills the empty panel in the application font.
    static void fill(QWidget* panel, const QString& fontName, const QString& osName);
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
};
