#pragma once

#include <QString>

class QWidget;

// Screenshots of real windows, kept as files: each is grabbed from the
// screen, so it shows what the display shows.
class ScreenShots {
public:
    explicit ScreenShots(const QString& folder);

    // Grabs the widget's window into "<folder>/<name>.png"; false (with the
    // reason in lastError) when nothing was grabbed or every pixel is the same.
    bool take(QWidget* window, const QString& name);
    QString lastError;

private:
    QString folder;
};
