/*
 * Compares QTLocalService with Qt itself: text widths must equal those of a QFontMetrics built for
 * the same family and pixel size, whichever thread asks. Other tests call TextMeasure directly to
 * show that a measured width is shared between threads. Image sizes are read from entries of a
 * generated archive, where unusable ones must give 0 by 0 and not a null result. The last test
 * needs no fixture and covers the process-wide hooks and themes that start-up installs.
 */
#include "reader/engine/local/QTLocalService.h"

#include "core/foundation/io/FSManager.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/ReaderImageSizeHY.h"
#include "app/foundation/theme/ThemeService.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/local/ReaderInitService.h"
#include "reader/engine/local/TextMeasure.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFixture.h"
#include "tests/support/qt/MessageCapture.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

const QString Family = "WenQuanYi Micro Hei";

// Encodes a plain blue picture in memory and returns the bytes of the image file. A quality of -1
// leaves the choice to Qt's default for the format.
std::string encoded(const char* format, int width, int height, int quality = -1)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes.toStdString();
}

class QTLocalServiceTest : public ::testing::Test {
protected:
    // The service measures in the family these settings name, so it has to be the one the
    // reference fonts use.
    QTLocalServiceTest() { settings.setDefaultFontName(Family); }

    // The order matters: settings takes a pointer to the pool and local one to the settings, and
    // members are destroyed in reverse, so each outlives its user.
    QThreadPool pool;
    ConfigCoreService settings{"7", "42", &pool};
    QTLocalService local{&settings};
};

TEST_F(QTLocalServiceTest, MeasuresInTheBooksFontAndAgreesWithTheEngineFromAnyThread)
{
    EXPECT_EQ(local.measureText(18, ""), 0);
    EXPECT_EQ(local.getTextSizeByType(static_cast<TextType>(31)), 20);
    EXPECT_EQ(local.getTextSizeByType(static_cast<TextType>(51)), 20);

    QFont font;
    font.setPixelSize(18);
    font.setFamily(Family);
    const QFontMetrics direct(font);
    // The escaped strings are UTF-8 with three bytes to a character, so a width taken byte by byte
    // would not match Qt's.
    for (const char* text : {"a", "W", "abc", "\xE4\xB8\xAD", "\xE4\xB8\xAD\xE6\x96\x87 mixed"}) {
        const int width = local.measureText(18, text);
        EXPECT_EQ(width, direct.horizontalAdvance(QString::fromUtf8(text))) << text;
        EXPECT_EQ(width, TextMeasure::width(Family, 18, text)) << text;
        int onParseThread = -1;
        // Joined at once, so the result is written before it is read and only one thread measures
        // at a time.
        std::thread([&] { onParseThread = local.measureText(18, text); }).join();
        EXPECT_EQ(onParseThread, width) << text;
    }
    EXPECT_GT(local.measureText(30, "abc"), local.measureText(18, "abc"));
}

TEST_F(QTLocalServiceTest, ACharacterMeasuredOnOneThreadIsNotMeasuredAgainOnAnother)
{
    // The toolkit's default size, changed between the two threads' calls,
    // shows whether the second thread measured the character itself.
    const QFont before = QGuiApplication::font();
    const char* const text = "\xD1\xAF";  // measured by no other test
    // Size 0 leaves the font at the toolkit's default size, which is what lets the change below
    // show up in a width measured afresh.
    const int onFirstThread = TextMeasure::width(Family, 0, text);
    QFont larger = before;
    larger.setPixelSize(80);
    QGuiApplication::setFont(larger);
    int onSecondThread = -1;
    std::thread([&] { onSecondThread = TextMeasure::width(Family, 0, text); }).join();
    // The default font belongs to the whole process, so it is put back before the checks and later
    // tests see the old one.
    QGuiApplication::setFont(before);
    EXPECT_GT(onFirstThread, 0);
    EXPECT_EQ(onSecondThread, onFirstThread);
}

TEST_F(QTLocalServiceTest, ThreadsMeasuringNewCharactersAtOnceAgreeWithTheEngine)
{
    constexpr int Size = 23;  // measured by no other test
    std::vector<std::string> letters;
    // The end is exclusive: U+0410 up to U+044F gives 64 Cyrillic letters.
    for (char16_t code = u'\u0410'; code < u'\u0450'; ++code) {
        letters.push_back(QString(QChar(code)).toStdString());
    }
    QFont font;
    font.setPixelSize(Size);
    font.setFamily(Family);
    const QFontMetrics direct(font);
    constexpr int Threads = 8;
    // One row for each thread, filled with -1, so the threads share no element and a letter left
    // unmeasured fails the comparison.
    std::vector<std::vector<int>> widths(Threads, std::vector<int>(letters.size(), -1));
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            // Half the threads walk the letters backwards, so they meet.
            for (std::size_t i = 0; i < letters.size(); ++i) {
                // With 64 letters, an odd thread starts at 63 when an even one starts at 0, and
                // they cross between 31 and 32. Both directions thus meet letters the other has
                // just measured or is measuring.
                const std::size_t at = t % 2 == 0 ? i : letters.size() - 1 - i;
                widths[t][at] = local.measureText(Size, letters[at]);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const int expected = direct.horizontalAdvance(QString::fromStdString(letters[i]));
        for (int t = 0; t < Threads; ++t) {
            EXPECT_EQ(widths[t][i], expected) << letters[i] << " on thread " << t;
        }
    }
}

TEST_F(QTLocalServiceTest, ASizeOfZeroIsLoggedAndStillMeasured)
{
    // Must exist before the call, since it can only collect messages logged while it is in place.
    MessageCapture capture;
    EXPECT_GT(local.measureText(0, "abc"), 0);
    EXPECT_TRUE(capture.texts().join("\n").contains("QTLocalService::measureText fontSize : 0"));
}

TEST_F(QTLocalServiceTest, JpegSizesComeFromTheHeaderAndBadImagesGiveZero)
{
    const std::string jpeg = encoded("JPG", 640, 480, 90);
    // The loop below writes up to index 199, so a shorter file would be overrun.
    ASSERT_GT(jpeg.size(), 200u);
    std::string corrupt = jpeg;
    // Bytes 0 and 1, the JPEG start marker, are kept: the file still begins like a JPEG, but no
    // readable header follows.
    for (std::size_t i = 2; i < 200; ++i) {
        corrupt[i] = static_cast<char>(0xA5);
    }
    TempDir dir;
    const std::string path = ZipFixture::epub()
                                 .stored("OEBPS/a.jpg", jpeg)
                                 .stored("OEBPS/b.png", encoded("PNG", 20, 10))
                                 .stored("OEBPS/cut.jpg", jpeg.substr(0, 30))
                                 .stored("OEBPS/bad.jpg", corrupt)
                                 .stored("OEBPS/empty.jpg", "")
                                 .writeTo(dir.file("b.epub"));
    Book book;
    book.path = path;
    struct Case {
        const char* entry;
        int width;
        int height;
    };
    // The PNG is a valid 20 by 10 picture and still gives 0 by 0, as only JPEG sizes are read. The
    // last entry, none.jpg, was not put in the archive, which covers a name that is not found.
    for (const Case& c : {Case{"OEBPS/a.jpg", 640, 480}, Case{"OEBPS/b.png", 0, 0}, Case{"OEBPS/cut.jpg", 0, 0},
                          Case{"OEBPS/bad.jpg", 0, 0}, Case{"OEBPS/empty.jpg", 0, 0}, Case{"OEBPS/none.jpg", 0, 0}}) {
        // The caller owns the returned size, so it is held here and freed on each turn, even when
        // the assertion leaves the test.
        std::unique_ptr<ReaderImageSizeHY> size(local.getImageSize(&book, path, c.entry));
        ASSERT_NE(size, nullptr) << c.entry;
        EXPECT_EQ(size->width, c.width) << c.entry;
        EXPECT_EQ(size->height, c.height) << c.entry;
    }
}

TEST(ReaderInitServiceTest, StartUpInstallsTheCoreHooksAndTheThemes)
{
    // Taken before start-up, to show that the instance is replaced and not merely present.
    const FSManager* before = FSManager::Instance();
    MessageCapture capture;
    ReaderInitService::initReaderObject();
    EXPECT_NE(FSManager::Instance(), before);
    EXPECT_EQ(FSManager::Instance()->fileNameDelimiter(), "?");
    ASSERT_NE(LogInstanceProducer::Instance(), nullptr);
    LogInstanceProducer::Instance()->create()->print("Probe", "reaches the Qt log");
    EXPECT_TRUE(capture.texts().join("\n").contains("reaches the Qt log"));
    ReaderInitService::initTheme();
    // The second call checks that repeating the set-up adds nothing: the map still has 5 styles.
    ReaderInitService::initTheme();
    EXPECT_EQ(ThemeService::getPageStyleMap()->size(), 5);
    // The file manager and log producer are process-wide, so they are removed again for the tests
    // that follow in this program.
    FSManager::deleteInstance();
    LogInstanceProducer::install(nullptr);
}

}  // namespace
