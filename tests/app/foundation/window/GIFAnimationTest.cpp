/*
 * Checks the loading picture in two ways: as a plain GIF decoded frame by frame, and through the
 * dialog that plays it. The dialog tests rely on an event loop, because start() comes back after
 * stop() has run, so both queue the stop before they start. A path that cannot be read must still
 * give a dialog that opens and closes.
 */
#include "app/foundation/window/GIFAnimation.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Where the generator puts dot i of the eight (dot 0 at the top, clockwise).
QPoint dotCentre(int dot) {
    // Dot 0 gets -90 degrees and lands at (20, 6); dot 2 gets 0 degrees and lands at (34, 20).
    // Image y grows downwards, so a growing angle turns clockwise.
    const double angle = 2 * M_PI * dot / 8 - M_PI / 2;
    return QPoint(int(std::lround(19.5 + 14 * std::cos(angle))),
                  int(std::lround(19.5 + 14 * std::sin(angle))));
}

TEST(LoadingAnimation, IsARealLoopingGifWhoseLeadDotTurnsClockwise) {
    QImageReader reader(GIFAnimation::LoadingPath);
    ASSERT_TRUE(reader.canRead()) << qPrintable(reader.errorString());
    EXPECT_EQ(reader.format(), QByteArray("gif"));
    EXPECT_EQ(reader.imageCount(), 8);
    EXPECT_EQ(reader.loopCount(), -1);  // for ever
    for (int frame = 0; frame < 8; ++frame) {
        // Successive read() calls step through the frames, so the loop index is also the frame
        // number. A failed read stays null through the conversion and is caught by the next check.
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull()) << "frame " << frame << ": " << qPrintable(reader.errorString());
        EXPECT_EQ(image.size(), QSize(40, 40));
        // Background transparent, every dot opaque, the lead dot the darkest.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(20, 20)), 0);
        // 256 lies above any red value, so dot 0 is taken first; on a tie the earlier dot stays.
        int darkest = -1, darkestValue = 256;
        for (int dot = 0; dot < 8; ++dot) {
            const QRgb pixel = image.pixel(dotCentre(dot));
            EXPECT_EQ(qAlpha(pixel), 255) << "frame " << frame << " dot " << dot;
            if (qRed(pixel) < darkestValue) {
                darkestValue = qRed(pixel);
                darkest = dot;
            }
        }
        EXPECT_EQ(darkest, frame);
    }
}

TEST(LoadingAnimation, DialogShowsTheMovieAtItsSizeAndStopEndsStart) {
    GIFAnimation animation(GIFAnimation::LoadingPath);
    ASSERT_TRUE(animation.getMovie()->isValid());
    auto* label = animation.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->movie(), animation.getMovie());
    EXPECT_EQ(label->size(), QSize(40, 40));
    EXPECT_EQ(label->styleSheet(), "background: transparent;  border:none;");
    EXPECT_TRUE(animation.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(animation.autoFillBackground());

    // Queued before start(), which blocks: set afterwards, nothing would be left to end it.
    QTimer::singleShot(0, &animation, [&] {
        EXPECT_EQ(animation.getMovie()->state(), QMovie::Running);
        EXPECT_TRUE(animation.isVisible());
        animation.stop();
    });
    animation.start();
    EXPECT_FALSE(animation.isVisible());
    EXPECT_EQ(animation.getMovie()->state(), QMovie::NotRunning);
    EXPECT_EQ(animation.result(), QDialog::Accepted);
}

TEST(LoadingAnimation, AMissingFileGivesAnEmptyDialogNotACrash) {
    GIFAnimation animation("/no/such/loading.gif");
    EXPECT_FALSE(animation.getMovie()->isValid());
    QTimer::singleShot(0, &animation, &GIFAnimation::stop);
    animation.start();
    EXPECT_FALSE(animation.isVisible());
}

}  // namespace
