/*
 * Grabs a widget's top-level window from its screen, keeps the picture as a PNG and samples its
 * pixels to tell a drawn window from a blank one.
 */
#include "tests/e2e/ScreenShots.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

ScreenShots::ScreenShots(const QString& folder) : folder(folder) { QDir().mkpath(folder); }

bool ScreenShots::take(QWidget* window, const QString& name) {
    QWidget* top = window->window();
    QScreen* screen = top->screen();
    const QImage image = screen ? screen->grabWindow(top->winId()).toImage() : QImage();
    if (image.isNull() || image.width() < 2 || image.height() < 2) {
        lastError = name + ": nothing grabbed";
        return false;
    }
    // Saved before the blank check, so a blank grab is still there to look at.
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != first) return true;
    lastError = name + ": blank";
    return false;
}
