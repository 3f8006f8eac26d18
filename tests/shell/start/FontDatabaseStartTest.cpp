#include "shell/start/FontDatabaseStart.h"

#include "app/foundation/paint/FallbackFont.h"
#include "tests/support/qt/FontFileMappings.h"

#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

// The faces every reading thread draws with are registered by the start from
// one mapping of their files: a thread that draws them later opens its faces
// from that mapping, not from a copy of the file of its own.
TEST(FontDatabaseStartTest, AThreadDrawingASharedFamilyAfterTheStartMapsNoCopyOfItsFile) {
    // A reading family no other test of this program draws.
    const QString reading = QStringLiteral("DejaVu Sans Mono");
    struct Case {
        QString family;
        QString file;
    };
    const Case cases[] = {
        {reading, QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")},
        {FallbackFont::narrowMarks(), QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")},
        {FallbackFont::family(), QStringLiteral("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf")},
    };
    for (const Case& c : cases) {
        if (!QFileInfo::exists(c.file)) GTEST_SKIP() << "no " << qPrintable(c.file) << " on this system";
    }
    FontDatabaseStart::begin(reading);
    FontDatabaseStart::finish();

    for (const Case& c : cases) {
        const int before = FontFileMappings::count(c.file);
        EXPECT_GE(before, 1) << qPrintable(c.family);
        const int during = FontFileMappings::whileThreadsHold(c.file, 1, [&c](int) {
            QImage canvas(96, 32, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&canvas);
            QFont font(c.family);
            font.setPixelSize(18);
            painter.setFont(font);
            painter.drawText(QPointF(0, 24), QString::fromUtf8("Drawn \xE5\x85\xB1\xE4\xBA\xAB"));
        });
        EXPECT_EQ(during, before) << qPrintable(c.family);
    }
}
