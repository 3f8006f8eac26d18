/*
 * Exercises loading a font family from a file and sharing an installed family with the
 * application, checking results by name, by captured log messages, by file mappings and by
 * resident memory. The sharing tests first register a family, then measure or draw text so that
 * the font file is really used, and compare the process before and after. Registered fonts live
 * for the whole process, so the tests take different families to keep one from disturbing
 * another's counts. Tests that need a system font skip themselves when its file is absent.
 */
#include "app/foundation/system/FontService.h"
#include "tests/support/qt/FontFileMappings.h"
#include "tests/support/qt/MessageCapture.h"
#include "tests/support/ResidentPages.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

namespace {

// The families of every font registered with the application so far, in the
// order of their registration (numbered from 0; this program removes none).
QStringList registeredFamilies() {
    QStringList families;
    // An id that was never registered yields an empty list, so running past the last one adds
    // nothing. Families registered under id 256 or higher would not be seen.
    for (int id = 0; id < 256; ++id) families += QFontDatabase::applicationFontFamilies(id);
    return families;
}

}  // namespace

TEST(FontServiceTest, FontFileGivesItsFamilyEveryTime) {
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!QFileInfo::exists(font)) GTEST_SKIP() << "no DejaVu font on this system";
    FontService service;
    EXPECT_EQ(service.loadFontFamilyFromFiles(font), QStringLiteral("DejaVu Sans"));
    // A repeated load of the same file must give the same name again, not an empty one because the
    // font is already registered.
    EXPECT_EQ(service.loadFontFamilyFromFiles(font), QStringLiteral("DejaVu Sans"));
}

TEST(FontServiceTest, ImageGivesNoFamilyAndNoMessage) {
    QTemporaryDir dir;
    // The file holds PNG data under a font's extension, so the name alone cannot cause the
    // rejection.
    const QString png = dir.filePath(QStringLiteral("picture.ttf"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png, "PNG"));
    // Capturing starts after the picture is saved, so messages from writing it are not counted.
    MessageCapture capture;
    EXPECT_EQ(FontService().loadFontFamilyFromFiles(png), QString());
    EXPECT_EQ(capture.count(QStringLiteral("Open font file error")), 0);
}

TEST(FontServiceTest, MissingFileGivesNoFamilyAndOneMessage) {
    MessageCapture capture;
    EXPECT_EQ(FontService().loadFontFamilyFromFiles(QStringLiteral("/no/such/font.ttf")), QString());
    // The filter matches substrings, so the path or other detail in the message does not matter,
    // but a second report of the same failure would give 2.
    EXPECT_EQ(capture.texts(QtDebugMsg).filter(QStringLiteral("Open font file error")).size(), 1);
}

TEST(FontServiceTest, SharedFamilyIsMappedOnceHoweverManyThreadsMeasureIt) {
    // A family no other test registers, so its faces would come from the system file.
    const QString family = QStringLiteral("DejaVu Sans Mono");
    const QString file = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    if (!QFileInfo::exists(file)) GTEST_SKIP() << "no DejaVu Sans Mono on this system";
    ASSERT_TRUE(FontService::shareInstalledFamily(family));
    // Sharing a family that is already shared must succeed too. The mapping counts below are taken
    // after both calls.
    ASSERT_TRUE(FontService::shareInstalledFamily(family));
    // Measured here first, as the UI thread has: the shaper's process-wide
    // set-up is done once, before the threads.
    ASSERT_GT(QFontMetrics(QFont(family)).horizontalAdvance(QStringLiteral("Mapped once")), 0);
    // The baseline comes after sharing and the first measurement. It must be at least 1, or the
    // equality at the end could hold with the file never mapped at all.
    const int before = FontFileMappings::count(file);
    ASSERT_GE(before, 1);

    constexpr int Threads = 3;
    // Sized before the threads start, so the vector never reallocates, and each thread writes only
    // its own slot without a lock.
    std::vector<int> widths(Threads, 0);
    const int during = FontFileMappings::whileThreadsHold(file, Threads, [&](int i) {
        QFont font(family);
        // The sizes are 14, 15 and 16 pixels, so no two threads ask for the same font.
        font.setPixelSize(14 + i);
        widths[i] = QFontMetrics(font).horizontalAdvance(QStringLiteral("Mapped once"));
    });
    // A width of 0 would mean that a thread measured nothing, which would make the mapping count
    // meaningless.
    for (int width : widths) EXPECT_GT(width, 0);
    EXPECT_EQ(during, before);
}

TEST(FontServiceTest, AFamilyOfACollectionFileIsSharedWithoutTheFilesOtherFaces) {
    const QString file = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    if (!QFileInfo::exists(file)) GTEST_SKIP() << "no WenQuanYi Micro Hei on this system";
    // The collection's second face, then its first.
    for (const QString& family : {QStringLiteral("WenQuanYi Micro Hei Mono"), QStringLiteral("WenQuanYi Micro Hei")}) {
        // Registration appends to this list, so whatever follows the first before.size() entries
        // was added by the share call below.
        const QStringList before = registeredFamilies();
        ASSERT_TRUE(FontService::shareInstalledFamily(family));
        const QStringList after = registeredFamilies();
        // Joining the new entries into one string checks their number and name together: a second
        // face coming along would read "A, B" and fail, and so would an empty result.
        EXPECT_EQ(after.mid(before.size()).join(QStringLiteral(", ")).toStdString(), family.toStdString());
        QFont font(family);
        font.setPixelSize(20);
        EXPECT_GT(QFontMetrics(font).horizontalAdvance(QString::fromUtf8("\xE6\x96\x87\xE6\xB3\x89")), 0);
    }
}

TEST(FontServiceTest, ASharedFamilysReadPagesAreGivenBackAndItStillDraws) {
    // A family no other test registers or draws with.
    const QString family = QStringLiteral("DejaVu Serif");
    const std::string file = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    if (!QFileInfo::exists(QString::fromStdString(file))) GTEST_SKIP() << "no DejaVu Serif on this system";
    ASSERT_TRUE(FontService::shareInstalledFamily(family));
    // Each call paints on a fresh white canvas of the same size, so two results differ only
    // through the glyphs drawn. The point (4, 44) is the text's baseline, not its top.
    const auto drawn = [&family](int pixels, const QString& text) {
        QImage canvas(400, 60, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        QFont font(family);
        font.setPixelSize(pixels);
        painter.setFont(font);
        painter.drawText(QPointF(4, 44), text);
        return canvas;
    };
    // The reference picture without any glyphs: a drawing equal to it has put no ink on the
    // canvas.
    const QImage blank = drawn(20, QString());
    EXPECT_NE(drawn(20, QString::fromUtf8("Given back \xD0\xBF\xD0\xB0\xD0\xBA\xD0\xB5\xD1\x82 \xCE\xB1\xCE\xB2")), blank);
    const long long page = ::sysconf(_SC_PAGESIZE);
    // Enough pages must be resident first for the later drop to mean something: with pages of 4096
    // bytes, at least 16384 bytes here and at most 4096 after handing back.
    ASSERT_GE(ResidentPages::ofFile(file), 4 * page);

    // This must come after the drawing above, which brought the file's pages into memory, and
    // before the drawing below, which has to work without them.
    FontService::handBackSharedFaces();
    // The header's page stays: a collection's copy has it changed.
    EXPECT_LE(ResidentPages::ofFile(file), page);
    // Glyphs of another size are read from the file again.
    EXPECT_NE(drawn(27, QStringLiteral("Read again")), blank);
}

TEST(FontServiceTest, FamilyNotInstalledIsNotShared) {
    // A family that cannot be found is reported as false and needs no font file on the system, so
    // nothing is skipped here.
    EXPECT_FALSE(FontService::shareInstalledFamily(QStringLiteral("No Such Family Lumenary")));
}
