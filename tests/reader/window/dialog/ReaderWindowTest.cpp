// The reading window on the real engine with real books: opening, input,
// re-layouts, closing and the messages of failed parses.
#include "tests/reader/window/OpenedWindow.h"

#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/Catalog.h"
#include "core/foundation/model/PageIndexHandle.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/facade/AbstractReadPaintService.h"
#include "reader/engine/paint/PagePaintService.h"
#include "reader/engine/paint/PictureStore.h"
#include "reader/engine/stress/TextStress.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/parse/ParseFinishData.h"
#include "reader/window/dialog/ReaderParseThread.h"
#include "reader/window/lists/CatalogUIService.h"
#include "reader/window/lists/CatalogWidget.h"
#include "reader/window/panels/WordSettingUIService.h"
#include "app/foundation/widget/Button.h"
#include "tests/support/Corpus.h"
#include "tests/support/MixedBook.h"
#include "tests/support/ZipFixture.h"
#include "tests/support/qt/PngBytes.h"
#include "tests/support/qt/OSNameOverride.h"
#include "tests/support/qt/SyntheticInput.h"
#include "tests/support/qt/TestDatabase.h"
#include "app/foundation/system/SystemService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <map>

#include <QBackingStore>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QMutexLocker>
#include <QPaintEvent>
#include <QTreeWidgetItemIterator>
#include <QLabel>
#include <QWheelEvent>

namespace {

std::string corpusEpub()
{
    return Corpus::book("live-manual-en.epub");
}

// The corpus's Chinese TXT as a reader gets it after the import: UTF-8.
std::string corpusTxt(const TempDir& folder)
{
    const std::string gbk = Corpus::book("tang300-gbk.txt");
    if (gbk.empty()) return std::string();
    const std::string utf8 = Corpus::utf8FromGbk(TempDir::read(gbk));
    return utf8.empty() ? std::string() : folder.write("tang300.txt", utf8);
}

// A window wide enough for two pages side by side, showing them.
WindowOptions spreadWindow()
{
    WindowOptions options;
    options.pageNum = PageIndexService::DoublePage;
    options.size = QSize(1400, 900);
    return options;
}

void tap(QWidget* widget, QPoint point)
{
    SyntheticInput::press(widget, point);
    SyntheticInput::release(widget, point);
}

// Taps the right edge until the shown page stops changing; the number of turns.
int turnToLastPage(OpenedWindow& window)
{
    int turns = 0;
    long long before = window.shownStart();
    for (;;) {
        tap(window.reader, QPoint(window.reader->width() - 2, window.reader->height() / 2));
        const long long after = window.shownStart();
        if (after == before) return turns;
        EXPECT_GT(after, before) << "a right-edge tap moves forward";
        before = after;
        ++turns;
        if (turns > 5000) return turns;
    }
}

class ReaderWindowTest : public ::testing::Test {
protected:
    TestDatabase database;
};

}  // namespace

TEST(ReaderParseMessage, EachCodeHasItsText)
{
    struct Case {
        int code;
        QString expected;
    } cases[] = {
        {0, QString()},
        {1000, QString()},
        {100, QStringLiteral("不支持的文件类型 !!\n info : x")},
        {399, QStringLiteral("无法解析文件, 错误码: 399\n info : x")},
        {400, QStringLiteral("资源格式不正确, 错误码: 400\n info : x")},
        {401, QStringLiteral("资源格式不正确, 错误码: 401\n info : x")},
        {402, QStringLiteral("无法解析电子书内容, 错误码: 402\n info : x")},
        {450, QStringLiteral("解析时建立线程错误 错误码: 450\n info : x")},
        {500, QStringLiteral("无法打开电子书, 错误码: 500\n info : x")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReaderParseThread::message(c.code, "x"), c.expected) << c.code;
    }
}

TEST_F(ReaderWindowTest, AnEpubOpensOnTheFirstResizeTurnsToItsLastPageAndClosesInOrder)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(path, "101");
    int catalogs = 0;
    QObject::connect(window.reader, &ReaderWidget::makeCatalogList, [&] { ++catalogs; });
    ASSERT_TRUE(window.waitForWholeBook());
    EXPECT_EQ(window.hub.names().mid(0, 3),
              (QStringList{"saveCurrentOpenedReader", "getXhtmlTemplateFile", "getReaderPosition"}));
    EXPECT_EQ(window.reader->titleLabel()->text(), "<b>Book</b> 101");
    EXPECT_EQ(window.reader->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(window.dialog->windowTitle(), window.reader->titleLabel()->text());
    EXPECT_EQ(window.shownStart(), 0);
    EXPECT_GT(turnToLastPage(window), 20);
    window.waitFor([&] { return catalogs > 0; });
    EXPECT_EQ(catalogs, 1) << "the catalog is built once";

    const long long last = window.shownStart();
    window.hub.calls.clear();
    window.dialog->close();
    EXPECT_EQ(window.hub.names(), (QStringList{"saveReaderPosition", "removeCurrentOpenedReader"}));
    EXPECT_EQ(window.hub.calls[0].arguments, (QVariantList{last, 101LL}));
}

// Shows the book's last page, walked to through the page table; the number
// of pages.
int showLastPage(OpenedWindow& window)
{
    AbstractReadService* read = window.reader->getAbstractReadService();
    PageIndexHandle last{0, 0};
    int pages = 1;
    while (read->getParseFinishData()->getNextPage(&last)) ++pages;
    QMutexLocker locker(window.reader->getReaderService()->getMutex());
    read->handleNextPageIndex(&last);
    read->preparePage();
    return pages;
}

// A re-layout asked for while the first open still parses (a text size, or a
// maximise or a drag of the window's edge when the first page shows) waits
// for it: the whole book is parsed, the catalog is built, the re-layout runs
// after it, and later re-layouts run too.
TEST_F(ReaderWindowTest, ARelayoutDuringTheFirstOpenFollowsItAndTheWholeBookStays)
{
    const std::string path = OpenedWindow::packagingGuide();
    if (path.empty()) GTEST_SKIP() << "packaging guide missing";
    struct Case {
        const char* road;
        std::function<void(OpenedWindow&)> act;
    } cases[] = {
        {"text size", [](OpenedWindow& w) { w.reader->wordSettingPanel()->textSize(QStringLiteral("add")); }},
        {"resize", [](OpenedWindow& w) { w.dialog->resize(w.dialog->size() + QSize(40, 12)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        OpenedWindow window(path, "105");
        int catalogs = 0;
        QObject::connect(window.reader, &ReaderWidget::makeCatalogList, window.reader, [&] { ++catalogs; });
        bool acted = false;
        QObject::connect(window.reader, &ReaderWidget::pageReady, window.reader, [&] {
            if (std::exchange(acted, true)) return;
            EXPECT_FALSE(window.reader->getReaderService()->isParseReturned()) << "the first open still parses";
            c.act(window);
        });
        // The first open's page, then the re-layout's.
        ASSERT_TRUE(window.waitForRelayout(1));
        EXPECT_EQ(catalogs, 1);
        EXPECT_GT(window.reader->catalogPanel()->tree()->topLevelItemCount(), 10);
        const int pages = showLastPage(window);
        EXPECT_GT(pages, 1000);
        EXPECT_EQ(pages, window.reader->getAbstractReadService()->getParseFinishData()->getTotalPageCount());
        const long long last = window.shownStart();
        tap(window.reader, QPoint(window.reader->width() - 2, 300));
        EXPECT_EQ(window.shownStart(), last) << "nothing after the last page";

        // A later text size re-lays the book out again: larger text, more pages.
        const int ready = window.pagesReady;
        window.reader->wordSettingPanel()->textSize(QStringLiteral("add"));
        ASSERT_TRUE(window.waitForRelayout(ready));
        EXPECT_GT(window.reader->getAbstractReadService()->getParseFinishData()->getTotalPageCount(), pages);
    }
}

TEST_F(ReaderWindowTest, TheStartComesFromTheHubElseFromTheReadHistory)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    long long third = -1;
    {
        OpenedWindow window(path, "102");
        ASSERT_TRUE(window.waitForPage());
        EXPECT_EQ(window.shownStart(), 0) << "no hub position and no history: the beginning";
        for (int i = 0; i < 3; ++i) tap(window.reader, QPoint(window.reader->width() - 2, 300));
        third = window.shownStart();
        ASSERT_GT(third, 0);
    }
    OpenedWindow fromHistory(path, "102");
    ASSERT_TRUE(fromHistory.waitForPage());
    EXPECT_EQ(fromHistory.shownStart(), third);

    OpenedWindow::Options options;
    options.hubPosition = third;
    OpenedWindow fromHub(path, "103", options);
    ASSERT_TRUE(fromHub.waitForPage());
    EXPECT_EQ(fromHub.shownStart(), third);
}

TEST_F(ReaderWindowTest, TapsAndMovesFollowTheFivePixelRule)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(path, "104");
    ASSERT_TRUE(window.waitForWholeBook());
    const int x = window.reader->width() - 10;
    struct Case {
        QPoint release;
        bool turns;
    } cases[] = {
        {{x + 5, 395}, true},   // within 5 pixels: a tap
        {{x - 5, 405}, true},
        {{x - 6, 400}, false},  // beyond: a release after a drag
        {{x, 406}, false},
    };
    for (const Case& c : cases) {
        const long long before = window.shownStart();
        SyntheticInput::press(window.reader, QPoint(x, 400));
        SyntheticInput::release(window.reader, c.release);
        EXPECT_EQ(window.shownStart() != before, c.turns) << c.release.x() << "," << c.release.y();
    }
}

TEST_F(ReaderWindowTest, ADoubleClickIsNotAlsoATap)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(path, "105");
    ASSERT_TRUE(window.waitForWholeBook());
    const QPoint edge(window.reader->width() - 2, 300);
    const long long before = window.shownStart();
    SyntheticInput::doubleClick(window.reader, edge);
    SyntheticInput::release(window.reader, edge);
    EXPECT_EQ(window.shownStart(), before);
}

TEST_F(ReaderWindowTest, TheWheelTurnsPerEventHereAndPerGestureOnAMac)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(path, "106");
    ASSERT_TRUE(window.waitForWholeBook());
    const auto wheel = [&](int delta, Qt::ScrollPhase phase) {
        QWheelEvent event(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, phase, false);
        QCoreApplication::sendEvent(window.reader, &event);
    };
    long long start = window.shownStart();
    wheel(-120, Qt::NoScrollPhase);
    const long long one = window.shownStart();
    EXPECT_GT(one, start);
    wheel(-120, Qt::NoScrollPhase);
    EXPECT_GT(window.shownStart(), one);
    wheel(120, Qt::NoScrollPhase);
    EXPECT_EQ(window.shownStart(), one);

    OSNameOverride mac(SystemService::MAC);
    start = window.shownStart();
    wheel(-120, Qt::ScrollUpdate);
    wheel(-120, Qt::ScrollUpdate);
    wheel(0, Qt::ScrollUpdate);
    EXPECT_EQ(window.shownStart(), start) << "nothing before the gesture ends";
    wheel(0, Qt::ScrollEnd);
    const long long afterGesture = window.shownStart();
    EXPECT_GT(afterGesture, start);
    wheel(-120, Qt::NoScrollPhase);
    EXPECT_EQ(window.shownStart(), afterGesture) << "a plain wheel on a Mac turns nothing";
}

TEST_F(ReaderWindowTest, ATopMarginRightClickTogglesABookmarkForAUserOnly)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    for (const QString& user : {QStringLiteral("7"), User::NoneLoginUserId, QString()}) {
        OpenedWindow::Options options;
        options.userId = user;
        OpenedWindow window(path, "107", options);
        ASSERT_TRUE(window.waitForWholeBook());
        StressService* store = window.reader->getAbstractReadService()->getStressService();
        const bool guest = user != "7";
        SyntheticInput::press(window.reader, QPoint(200, 64), Qt::RightButton);
        EXPECT_EQ(store->isExistBookMark(true), !guest) << user.toStdString();
        SyntheticInput::press(window.reader, QPoint(200, 64), Qt::RightButton);
        EXPECT_FALSE(store->isExistBookMark(true));
        SyntheticInput::press(window.reader, QPoint(200, 65), Qt::RightButton);
        EXPECT_FALSE(store->isExistBookMark(true)) << "below the margin: the engine's right click";
    }
}

// Notes, when the window system makes the reading dialog's window, whether
// its book was opened by then.
class NativeWindowWatch : public QObject {
public:
    bool made = false;
    bool openedBefore = false;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(object);
        if (event->type() == QEvent::WinIdChange && !made && widget && widget->isWindow()) {
            if (auto* reader = widget->findChild<ReaderWidget*>()) {
                made = true;
                openedBefore = reader->getReaderService() != nullptr;
            }
        }
        return false;
    }
};

TEST_F(ReaderWindowTest, TheBookOpensBeforeTheWindowSystemMakesTheWindowAndAtTheSizeItShows)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    NativeWindowWatch watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    OpenedWindow window(path, "120");
    QCoreApplication::instance()->removeEventFilter(&watch);
    EXPECT_TRUE(watch.made);
    EXPECT_TRUE(watch.openedBefore) << "the parse runs while the window is made and mapped";
    ASSERT_TRUE(window.waitForWholeBook());
    const ReadAreaConfig area = window.reader->getCurrentReadAreaConfig();
    EXPECT_EQ(QSize(area.width, area.height), window.reader->size());
    EXPECT_EQ(window.reader->rememberedPosition(), -1) << "no re-layout followed the open";
}

namespace {

// Counts the paints of the reading dialog's widgets before its first page is
// ready, and notes whether the reading area's first paint showed the page.
class EarlyPaints : public QObject {
public:
    QPointer<QWidget> dialog;
    ReaderWidget* reader = nullptr;
    int early = 0;
    bool firstAreaPaintShowedPage = false;
    bool areaPainted = false;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(object);
        if (event->type() != QEvent::Paint || !dialog || !widget || widget->window() != dialog) return false;
        if (!reader->contentReady()) ++early;
        if (widget == reader && !std::exchange(areaPainted, true)) firstAreaPaintShowedPage = reader->contentReady();
        return false;
    }
};

// The page is held back from the window's build on (the test takes the
// reading lock the page needs when the window asks the hub for the book's
// place), then let go: once the window is shown and exposed, or once its
// wait for the page is over.
struct HeldPageCase {
    const char* name;
    // Whether the page is let go only after the window painted without it.
    bool pastTheWait;
};

class HeldPage : public ReaderWindowTest, public ::testing::WithParamInterface<HeldPageCase> {};

}  // namespace

// The window's first frame is its page: a frame without it, painted at the
// expose, would go to the window system first, and the page's frame wait for
// the window system to take that one. A page later than the window's wait
// does not keep the window unpainted.
TEST_P(HeldPage, TheWindowsFirstFrameIsItsPageUnlessThePageIsLate)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    QMutex* held = nullptr;
    // Started before the window's own wait for its page, which follows this call.
    QElapsedTimer sinceHeld;
    OpenedWindow::Options options;
    options.onHubCall = [&held, &sinceHeld](FakeHub& hub, const FakeHub::Call& call) {
        if (call.name != QLatin1String("getReaderPosition") || held) return;
        auto* reader = hub.openedReaders.begin().value()->findChild<ReaderWidget*>();
        held = reader->getReaderService()->getMutex();
        held->lock();
        sinceHeld.start();
    };
    EarlyPaints watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    OpenedWindow window(path, "121", options);
    ASSERT_NE(nullptr, held) << "the window asks for the book's place before its parse";
    watch.dialog = window.dialog;
    watch.reader = window.reader;
    if (GetParam().pastTheWait) {
        EXPECT_TRUE(OpenedWindow::waitFor([&] { return watch.early > 0; })) << "the window paints without its page";
    } else {
        EXPECT_TRUE(OpenedWindow::waitFor([&] { return window.dialog->windowHandle()->isExposed(); }));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(window.reader->contentReady());
    held->unlock();
    ASSERT_TRUE(window.waitForPage());
    const qint64 pageAfter = sinceHeld.elapsed();
    EXPECT_TRUE(OpenedWindow::waitFor([&] { return watch.areaPainted; }));
    QCoreApplication::instance()->removeEventFilter(&watch);
    if (!GetParam().pastTheWait) {
        // A machine too busy to make the page within the window's wait shows
        // the other case.
        if (pageAfter > ReaderWidget::FramesHeldMs) GTEST_SKIP() << "the page came after " << pageAfter << " ms";
        EXPECT_EQ(0, watch.early) << "nothing painted before the page";
        EXPECT_TRUE(watch.firstAreaPaintShowedPage);
    }
}

INSTANTIATE_TEST_SUITE_P(ReaderWindowTest, HeldPage,
                         ::testing::Values(HeldPageCase{"WithinTheWait", false}, HeldPageCase{"PastTheWait", true}),
                         [](const ::testing::TestParamInfo<HeldPageCase>& info) { return info.param.name; });

TEST_F(ReaderWindowTest, ResizesOfTenPixelsReLayOutFromTheSamePosition)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(path, "108");
    ASSERT_TRUE(window.waitForWholeBook());
    for (int i = 0; i < 5; ++i) tap(window.reader, QPoint(window.reader->width() - 2, 300));
    const QSize size = window.reader->size();
    window.reader->resize(size + QSize(9, 0));
    EXPECT_EQ(window.reader->rememberedPosition(), -1) << "9 pixels keep the layout";
    window.reader->resize(size + QSize(10, 0));
    const long long remembered = window.reader->rememberedPosition();
    ASSERT_NE(remembered, -1);
    window.reader->resize(size + QSize(40, 0));
    EXPECT_EQ(window.reader->rememberedPosition(), remembered) << "a second re-layout starts from the same place";
    ASSERT_TRUE(window.waitFor([&] { return window.reader->getReaderService()->isParseReturned(); }));
    window.waitFor([&] { return window.shownStart() >= 0; });
    EXPECT_LE(window.shownStart(), remembered);
}

TEST_F(ReaderWindowTest, AUtf8TxtOpensAndTurnsToItsEnd)
{
    TempDir books;
    const std::string path = corpusTxt(books);
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(path, "109");
    ASSERT_TRUE(window.waitForWholeBook());
    EXPECT_EQ(window.shownStart(), 0);
    EXPECT_GT(turnToLastPage(window), 5);
    EXPECT_TRUE(window.hub.callsOf("showMessage").isEmpty());
}

// A book of chapters of a page or two, each with a picture of its own.
std::string picturedChapters(const TempDir& folder, int chapters)
{
    ZipFixture book = ZipFixture::epub();
    std::string manifest;
    std::string spine;
    for (int i = 0; i < chapters; ++i) {
        const std::string n = std::to_string(i);
        std::string text;
        for (int p = 0; p < 12; ++p) text += "<p>Chapter " + n + " goes on with a sentence or two of plain words.</p>";
        book.deflated("OEBPS/c" + n + ".xhtml",
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">"
                      "<head><title>c</title></head><body><img src=\"p" + n + ".png\"/>" + text + "</body></html>");
        book.stored("OEBPS/p" + n + ".png", pngBytes(200 + i, 100));
        manifest += "<item id=\"c" + n + "\" href=\"c" + n + ".xhtml\" media-type=\"application/xhtml+xml\"/>"
                    "<item id=\"p" + n + "\" href=\"p" + n + ".png\" media-type=\"image/png\"/>";
        spine += "<itemref idref=\"c" + n + "\"/>";
    }
    book.deflated("OEBPS/content.opf",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
                  "version=\"2.0\" unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                  "<dc:title>Pictures</dc:title><dc:identifier id=\"id\">pictures</dc:identifier>"
                  "<dc:language>en</dc:language></metadata><manifest>" +
                      manifest + "</manifest><spine>" + spine + "</spine></package>");
    return book.writeTo(folder.file("pictures.epub"));
}

// Once the turns pause, the pictures of the pages passed go: only those the
// page shown and its neighbours want, and those it drew, stay.
TEST_F(ReaderWindowTest, APauseInTheTurnsLetsThePicturesOfThePagesPassedGo)
{
    TempDir books;
    OpenedWindow window(picturedChapters(books, 16), "112");
    ASSERT_TRUE(window.waitForWholeBook());
    auto* read = dynamic_cast<AbstractReadPaintService*>(window.reader->getAbstractReadService());
    ASSERT_NE(read, nullptr);
    PictureStore* pictures = read->getPagePaintService()->getPictureStore();
    EXPECT_GT(turnToLastPage(window), 5);
    pictures->waitUntilMade();
    const std::size_t whileTurning = pictures->count();
    EXPECT_GT(whileTurning, 8u) << "the pictures of the pages passed are kept while the turns go on";
    // The last page and the one before it, each with a picture or two.
    EXPECT_TRUE(window.waitFor([&] { return pictures->count() <= 4; })) << pictures->count() << " of " << whileTurning;
}

TEST_F(ReaderWindowTest, AHostileBookReportsItsCodeAndClosesWithoutAHang)
{
    TempDir books;
    const std::string noOpf = ZipFixture()
                                  .stored("mimetype", "application/epub+zip")
                                  .deflated("META-INF/container.xml", "<container/>")
                                  .writeTo(books.file("no-opf.epub"));
    const std::string garbage = books.write("garbage.epub", std::string(4096, '\x7f'));
    struct Case {
        std::string path;
        QString prefix;
    } cases[] = {{noOpf, QStringLiteral("资源格式不正确, 错误码: 400")}, {garbage, QString()}};
    for (const Case& c : cases) {
        OpenedWindow window(c.path, "110");
        ASSERT_TRUE(window.waitFor([&] { return !window.hub.callsOf("showMessage").isEmpty(); })) << c.path;
        const QString text = window.hub.callsOf("showMessage").front().arguments.front().toString();
        EXPECT_TRUE(text.startsWith(c.prefix)) << text.toStdString();
        EXPECT_FALSE(window.reader->contentReady());
        window.dialog->close();
        EXPECT_TRUE(window.hub.names().contains("removeCurrentOpenedReader"));
    }
}

TEST_F(ReaderWindowTest, ACloseDuringTheFirstPartWaitsThenHandsOverThePosition)
{
    const std::string path = OpenedWindow::packagingGuide();
    if (path.empty()) GTEST_SKIP() << "packaging guide missing";
    OpenedWindow window(path, "111");
    ASSERT_TRUE(window.waitFor([&] { return window.reader->getReaderService() != nullptr; }));
    ASSERT_FALSE(window.reader->getReaderService()->isParseReturned()) << "closed while the first open parses";
    window.dialog->close();
    // The close returned only after the parse had, and then freed the book's model.
    EXPECT_TRUE(window.reader->getReaderService()->isParseReturned());
    EXPECT_EQ(BookModel::findBookModel(window.reader->getBook()), nullptr);
    EXPECT_FALSE(window.reader->getAbstractReadService()->getParseFinish()) << "cancelled, not run to its end";
    const QStringList names = window.hub.names();
    const int save = names.indexOf("saveReaderPosition");
    const int remove = names.indexOf("removeCurrentOpenedReader");
    ASSERT_NE(save, -1);
    EXPECT_LT(save, remove);
    EXPECT_EQ(window.hub.calls[save].arguments, (QVariantList{0LL, 111LL}));
}

// A window destroyed without its close (its dialog deleted while the first
// open parses) stops the parse instead of waiting for the whole book.
TEST_F(ReaderWindowTest, AWindowDestroyedUnclosedStopsItsFirstParse)
{
    const std::string path = OpenedWindow::packagingGuide();
    if (path.empty()) GTEST_SKIP() << "packaging guide missing";
    OpenedWindow window(path, "114");
    std::atomic<int> wholeBooks{0};
    // finishAll(true) reports the whole book on the parse thread.
    QObject::connect(window.reader, &ReaderWidget::makeCatalogList, window.reader, [&] { ++wholeBooks; },
                     Qt::DirectConnection);
    ASSERT_TRUE(window.waitForPage());
    ASSERT_FALSE(window.reader->getReaderService()->isParseReturned());
    delete window.dialog.data();
    EXPECT_EQ(wholeBooks, 0);
}

TEST_F(ReaderWindowTest, AWindowWhoseBookNeverOpenedClosesAtOnce)
{
    OpenedWindow::initEngine();
    FakeHub hub;
    auto config = std::make_unique<ConfigCoreService>("7", "112", nullptr);
    config->setStyleName("no such theme");
    auto* book = new Book();
    book->bookId = "112";
    ReaderWidget* reader = ReaderDialogBuilder::open(book, std::move(config), &hub, &hub.user,
                                                     new SDKParaInfo("7", "a", "k"), "/nonexistent", "x");
    QPointer<QWidget> dialog = reader->window();
    QCoreApplication::processEvents();
    EXPECT_EQ(reader->titleLabel(), nullptr) << "no theme, no title bar";
    SyntheticInput::doubleClick(reader, QPoint(10, 10));
    reader->addCloseType(CloseSelectMenu);
    reader->runClose();
    EXPECT_EQ(reader->getImage("cover.jpg"), nullptr);
    EXPECT_EQ(reader->getTextStress(5), nullptr);
    dialog->close();
    EXPECT_TRUE(hub.names().contains("removeCurrentOpenedReader"));
    EXPECT_FALSE(hub.names().contains("saveReaderPosition"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

namespace {

// Without spaces and hyphens: a heading may wrap, hyphenated, on its page.
QString withoutSpaces(const QString& text)
{
    QString kept;
    for (QChar c : text) {
        if (!c.isSpace() && c != QLatin1Char('-') && c != QChar(0x00AD)) kept += c;
    }
    return kept;
}

// The text of the shown (left) page, without its spaces.
QString shownText(OpenedWindow& window)
{
    QMutexLocker locker(window.reader->getReaderService()->getMutex());
    QString text;
    for (TextLine* line : window.reader->getAbstractReadService()->getPage()->leftPage->lines) {
        text += QString::fromStdString(line->getText());
    }
    return withoutSpaces(text);
}

// The page holds the heading, or its last line begins it (a long heading may
// go on over the page's end): at least a few letters of it, not a letter that
// the text before the heading happens to share.
bool beginsHeading(const QString& page, const QString& heading)
{
    if (page.contains(heading)) return true;
    for (int length = heading.size() - 1; length >= qMin(6, heading.size()); --length) {
        if (page.endsWith(heading.left(length))) return true;
    }
    return false;
}

// A catalog entry as the tree shows it, with the block of its content file
// (content file i is block i) and whether its link names a place inside it.
struct CatalogTarget {
    QTreeWidgetItem* item;
    Catalog* entry;
    int block;
    bool inside;
};

// The catalog's entries in the tree's order; empty (with a failure) when a
// link names no content file of the book.
std::vector<CatalogTarget> catalogTargets(OpenedWindow& window)
{
    const std::vector<std::string> files = *BookModel::findBookModel(window.reader->getBook())->getHtmlFileNames();
    std::map<int, Catalog*> entries;
    std::function<void(Catalog*)> walk = [&](Catalog* node) {
        for (const auto& child : node->children) {
            entries.emplace(child->index, child.get());
            walk(child.get());
        }
    };
    walk(window.reader->getAbstractReadService()->getParseFinishData()->getCatalog());
    std::vector<CatalogTarget> targets;
    for (QTreeWidgetItemIterator it(window.reader->catalogPanel()->tree()); *it; ++it) {
        Catalog* entry = entries.at((*it)->type());
        const std::size_t hash = entry->link.find('#');
        const auto file = std::find(files.begin(), files.end(), entry->link.substr(0, hash));
        if (file == files.end()) {
            ADD_FAILURE() << entry->link << " names no content file";
            return {};
        }
        targets.push_back({*it, entry, static_cast<int>(file - files.begin()), hash != std::string::npos});
    }
    EXPECT_EQ(targets.size(), entries.size()) << "every entry has its item";
    return targets;
}

// Whether the shown page is the entry's target: its content file's first
// page, or the page of its heading (not the page before it, where the text
// before the heading ended).
::testing::AssertionResult showsTarget(OpenedWindow& window, const CatalogTarget& target)
{
    const long long start = window.shownStart();
    Position shown;
    shown.fromNumber(start);
    if (!target.inside) {
        if (start == Position(target.block, 0, 0).getCurrentNumber()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << target.entry->link << " shows " << start;
    }
    const QString text = shownText(window);
    if (shown.getBlockIndex() == target.block &&
        beginsHeading(text, withoutSpaces(QString::fromStdString(target.entry->title)))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << target.entry->link << " " << target.entry->title << " / block "
                                         << shown.getBlockIndex() << ", page ends: " << text.right(60).toStdString();
}

// Every line of the shown page or spread lies on its page: no line's text
// begins above the end of the line before it, none ends below the page (a
// line taller than the page alone excepted).
::testing::AssertionResult linesInside(OpenedWindow& window)
{
    const ReadAreaConfig area = window.reader->getCurrentReadAreaConfig();
    QMutexLocker locker(window.reader->getReaderService()->getMutex());
    Page* page = window.reader->getAbstractReadService()->getPage();
    const bool spread = window.reader->getPageNum() == PageIndexService::DoublePage;
    for (const TextPage* side : {page->leftPage.get(), spread ? page->rightPage.get() : nullptr}) {
        if (side == nullptr) continue;
        int above = 0;
        for (std::size_t k = 0; k < side->lines.size(); ++k) {
            const TextLine* line = side->lines[k];
            const bool text = !line->areas.empty() && line->textBottom > line->textTop;
            const int top = text ? line->textTop : line->top;
            const int bottom = text ? line->textBottom : line->bottom;
            if (top < above) {
                return ::testing::AssertionFailure() << "line " << k << " of " << side->lines.size() << " ("
                                                     << line->getText() << ") begins at " << top
                                                     << ", above the end of the line before, " << above;
            }
            if (bottom > area.hostField10 + area.readHeight && line->bottom - line->top <= area.readHeight) {
                return ::testing::AssertionFailure() << "line " << k << " of " << side->lines.size() << " ("
                                                     << line->getText() << ") ends at " << bottom << ", below "
                                                     << area.hostField10 + area.readHeight;
            }
            above = bottom;
        }
    }
    return ::testing::AssertionSuccess();
}

// The book's number of the shown (left) page; 0 when none.
int shownNumber(OpenedWindow& window)
{
    QMutexLocker locker(window.reader->getReaderService()->getMutex());
    AbstractReadService* read = window.reader->getAbstractReadService();
    return read->getParseFinishData()->getPageIndex(read->getPageIndexService()->getPageIndexLeft());
}

}  // namespace

// A text-size change deep inside a long content file keeps the reader's text
// where it was: the page that shows first begins with the text that began
// the page before, in single pages and in spreads. The turn back shows the
// text before it, the turn forward again the same page, and every page of
// the book can be reached once the whole book is laid out.
TEST_F(ReaderWindowTest, ATextSizeChangeKeepsTheTextThatBeganThePageAtItsTop)
{
    TempDir books;
    const std::string path = longChapterEpub(books.file("long.epub"));
    for (const PageIndexService::PageNum mode : {PageIndexService::SinglePage, PageIndexService::DoublePage}) {
        SCOPED_TRACE(mode == PageIndexService::SinglePage ? "single" : "double");
        WindowOptions options;
        options.pageNum = mode;
        // Pages about 500 pixels wide beside the panel, in both modes: the page
        // three quarters in is a full one, which a larger text cannot hold whole.
        options.size = QSize(mode == PageIndexService::SinglePage ? 800 : 1300, 800);
        OpenedWindow window(path, mode == PageIndexService::SinglePage ? "120" : "121", options);
        ASSERT_TRUE(window.waitForWholeBook());
        ParseFinishData* data = window.reader->getAbstractReadService()->getParseFinishData();
        PageIndexHandle deep(0, data->getTotalPageCount() * 3 / 4);
        Position start;
        data->getPositionByPageIndex(&deep, &start);
        window.reader->entryPageByNumber(start.getCurrentNumber());
        ASSERT_EQ(window.shownStart(), start.getCurrentNumber());
        const QString before = shownText(window);

        // A step is a pixel: three of them, each a re-layout of its own, leave
        // no page as full as it was.
        for (int step = 0; step < 3; ++step) {
            const int ready = window.pagesReady;
            window.reader->wordSettingPanel()->textSize(QStringLiteral("add"));
            ASSERT_TRUE(window.waitForRelayout(ready));
            EXPECT_EQ(window.shownStart(), start.getCurrentNumber());
        }
        const QString after = shownText(window);
        EXPECT_TRUE(after.startsWith(before.left(40))) << after.left(60).toStdString() << " / was "
                                                        << before.left(60).toStdString();
        EXPECT_LT(after.size(), before.size()) << "larger text, less of it on the page";

        tap(window.reader, QPoint(2, 300));
        const long long previous = window.shownStart();
        EXPECT_LT(previous, start.getCurrentNumber());
        tap(window.reader, QPoint(window.reader->width() - 2, 300));
        EXPECT_EQ(window.shownStart(), start.getCurrentNumber());

        int pages = 0;
        PageIndexHandle page(0, 0);
        while (data->getPreviousPage(&page)) {
        }
        do {
            ++pages;
        } while (data->getNextPage(&page));
        EXPECT_EQ(pages, data->getTotalPageCount());
    }
}

// After a text-size change every entry of the catalog, clicked in the tree,
// shows the page its target begins: a content file's first page, or the page
// of the entry's heading (not the page before it, where the text before the
// heading ended). A link the book cannot resolve says so.
TEST_F(ReaderWindowTest, AfterATextSizeChangeEveryCatalogEntryLandsOnItsTarget)
{
    TempDir folder;
    for (const std::string& path :
         {corpusEpub(), Corpus::book("live-manual-de.epub"), corpusTxt(folder), OpenedWindow::packagingGuide()}) {
        if (path.empty()) continue;
        SCOPED_TRACE(path);
        OpenedWindow window(path, "116");
        ASSERT_TRUE(window.waitForWholeBook());
        const int ready = window.pagesReady;
        window.reader->wordSettingPanel()->textSize(QStringLiteral("add"));
        ASSERT_TRUE(window.waitForRelayout(ready));

        const std::vector<CatalogTarget> targets = catalogTargets(window);
        ASSERT_FALSE(targets.empty());
        for (const CatalogTarget& target : targets) {
            window.reader->toFirstPage();
            window.reader->catalogPanel()->entryCatalog(target.item, 0);
            EXPECT_TRUE(showsTarget(window, target));
        }
        EXPECT_TRUE(window.hub.callsOf("showMessage").isEmpty());

        Catalog nowhere;
        nowhere.link = "nowhere.xhtml";
        const long long before = window.shownStart();
        window.reader->entryPageByCatalog(&nowhere);
        EXPECT_EQ(window.shownStart(), before);
        EXPECT_EQ(window.hub.callsOf("showMessage").size(), 1) << "a link the book cannot resolve is told";
    }
}

// Whatever the reader changed before, quickly, while the re-layouts it makes
// still run (theme, text size up and down, line spacing, page mode, window
// size, the left panel), a catalog jump shows the entry's target as the
// layout on screen has it: every line of the page lies on it, and the turns
// on and back go to the pages next to it. An entry clicked while the book is
// still laid out is shown once it is. Each sequence jumps to its share of the
// entries, so every entry of each book is tried once.
TEST_F(ReaderWindowTest, AfterAnyRelayoutsACatalogJumpShowsItsTargetWholeAndTurnsToItsNeighbours)
{
    using Step = std::function<void(OpenedWindow&)>;
    const auto panel = [](OpenedWindow& w) { return w.reader->wordSettingPanel(); };
    const Step larger = [panel](OpenedWindow& w) { panel(w)->textSize(QStringLiteral("add")); };
    const Step smaller = [panel](OpenedWindow& w) { panel(w)->textSize(QStringLiteral("dec")); };
    const Step themes = [panel](OpenedWindow& w) {
        for (const QString& theme : panel(w)->themeNames()) panel(w)->setTheme(theme);
    };
    const Step spacing = [panel](OpenedWindow& w) { panel(w)->setLineSpace(QStringLiteral("less")); };
    const Step single = [panel](OpenedWindow& w) { panel(w)->singlePage(); };
    const Step spread = [panel](OpenedWindow& w) { panel(w)->doublePage(); };
    const Step resize = [](OpenedWindow& w) { w.dialog->resize(w.dialog->size() - QSize(260, 90)); };
    const Step catalogShown = [](OpenedWindow& w) {
        w.reader->toggle(QStringLiteral("dir")).button->click();
        ASSERT_TRUE(w.waitFor([&w] { return !w.reader->isLeftPanelAnimating(); }));
    };
    struct Sequence {
        const char* name;
        std::vector<Step> steps;
    } sequences[] = {
        // As the reader who found a chapter drawn over itself went.
        {"themes, larger text twice, spacing, single page, catalog", {themes, larger, larger, spacing, single, catalogShown}},
        {"single page, smaller text", {single, smaller}},
        {"smaller text, spacing, spread again", {single, smaller, spacing, spread}},
        {"larger text, smaller window", {larger, resize}},
    };
    const int count = static_cast<int>(std::size(sequences));
    int opened = 0;
    for (const std::string& path :
         {corpusEpub(), Corpus::book("live-manual-de.epub"), OpenedWindow::russianPackagingGuide()}) {
        if (path.empty()) continue;
        for (int s = 0; s < count; ++s) {
            SCOPED_TRACE(path + ": " + sequences[s].name);
            WindowOptions options;
            options.pageNum = PageIndexService::DoublePage;
            options.size = QSize(1400, 900);
            options.leftPanelOpen = false;
            // A book id of its own: the reading settings of one do not reach the next.
            OpenedWindow window(path, std::to_string(130 + opened++), options);
            // The closed left panel hides at the first page and the book is laid out again.
            ASSERT_TRUE(window.waitForRelayout(1));
            tap(window.reader, QPoint(window.reader->width() - 2, 300));
            for (const Step& step : sequences[s].steps) step(window);

            const std::vector<CatalogTarget> targets = catalogTargets(window);
            ASSERT_FALSE(targets.empty());
            const int step = window.reader->getPageNum() == PageIndexService::DoublePage ? 2 : 1;
            for (std::size_t k = static_cast<std::size_t>(s); k < targets.size(); k += count) {
                const CatalogTarget& target = targets[k];
                window.reader->catalogPanel()->entryCatalog(target.item, 0);
                ASSERT_TRUE(window.waitFor([&] {
                    return !window.reader->jumpPending() && window.reader->getReaderService()->isParseReturned();
                }));
                const int number = shownNumber(window);
                EXPECT_TRUE(showsTarget(window, target)) << "page " << number;
                EXPECT_TRUE(linesInside(window)) << target.entry->link;
                const long long start = window.shownStart();
                tap(window.reader, QPoint(window.reader->width() - 2, 300));
                if (window.shownStart() == start) continue;  // the book's last page
                EXPECT_EQ(shownNumber(window), number + step) << target.entry->link;
                EXPECT_TRUE(linesInside(window)) << target.entry->link << ", the page after it";
                tap(window.reader, QPoint(2, 300));
                EXPECT_EQ(shownNumber(window), number) << target.entry->link;
                EXPECT_EQ(window.shownStart(), start) << target.entry->link;
            }
            // The book's first page, also where the re-layouts began inside
            // the first content file.
            window.reader->toFirstPage();
            EXPECT_EQ(window.shownStart(), 0);
            EXPECT_EQ(shownNumber(window), 1);
        }
    }
}

// The window keeps the reader's place while re-layouts follow each other, as
// a mark in memory; it is no mark of the reader's and is never drawn: the
// page looks the same with it and without it.
TEST_F(ReaderWindowTest, ThePlaceARelayoutKeepsIsNotDrawnAsAMark)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(path, "122");
    ASSERT_TRUE(window.waitForWholeBook());
    for (int i = 0; i < 3; ++i) tap(window.reader, QPoint(window.reader->width() - 2, 300));
    const int ready = window.pagesReady;
    window.reader->wordSettingPanel()->textSize(QStringLiteral("add"));
    ASSERT_TRUE(window.waitForRelayout(ready));
    TextStress* place = window.reader->getTextStress(window.reader->rememberedPosition());
    ASSERT_NE(place, nullptr);
    ASSERT_EQ(place->getStress()->stressType, StressPositionMark);

    const QImage with = window.reader->grab().toImage();
    {
        QMutexLocker locker(window.reader->getReaderService()->getMutex());
        window.reader->getAbstractReadService()->getStressService()->deleteStressFromMemory(place->getStress());
    }
    EXPECT_TRUE(window.reader->grab().toImage() == with) << "the first words were drawn over";
}

// In a spread a bookmark's ribbon shows on the page where the bookmark starts
// and there only, also when its line (set in another layout, on another
// device) runs on over the middle of the spread into the right page.
TEST_F(ReaderWindowTest, ASpreadShowsABookmarksRibbonOnThePageWhereItStartsOnly)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    WindowOptions options;
    options.pageNum = PageIndexService::DoublePage;
    options.size = QSize(2000, 800);
    options.leftPanelOpen = false;
    OpenedWindow window(path, "118", options);
    // The closed left panel hides at the first page and the book is laid out again.
    ASSERT_TRUE(window.waitForRelayout(1));
    for (int i = 0; i < 5; ++i) tap(window.reader, QPoint(window.reader->width() - 2, 300));

    StressService* store = window.reader->getAbstractReadService()->getStressService();
    const auto bookmark = [&](const ElementArea* from, const ElementArea* to) {
        std::unique_ptr<Stress> mark = store->makeStress(const_cast<Position*>(&from->position),
                                                         const_cast<Position*>(&to->position));
        mark->stressType = StressBookmark;
        return mark;
    };
    std::unique_ptr<Stress> overTheMiddle;
    std::unique_ptr<Stress> onTheRight;
    {
        QMutexLocker locker(window.reader->getReaderService()->getMutex());
        Page* page = window.reader->getAbstractReadService()->getPage();
        const std::vector<TextLine*>& left = page->leftPage->lines;
        const std::vector<TextLine*>& right = page->rightPage->lines;
        ASSERT_GE(right.size(), 3u);
        ASSERT_FALSE(left.empty());
        overTheMiddle = bookmark(left.back()->areas.front(), right.front()->areas.back());
        onTheRight = bookmark(right[2]->areas.front(), right[2]->areas.back());
    }
    const int pageWidth = window.reader->getCurrentReadAreaConfig().width;
    const QImage none = window.reader->grab().toImage();
    // Whether a ribbon shows in the top band of the page that begins at x.
    const auto ribbon = [&](const QImage& shown, int x) {
        const QRect band(x, 0, 60, 40);
        return shown.copy(band) != none.copy(band);
    };
    for (std::unique_ptr<Stress>* mark : {&overTheMiddle, &onTheRight}) {
        const bool left = mark == &overTheMiddle;
        Stress* held = mark->get();
        store->addStressToMemory(std::move(*mark));
        {
            QMutexLocker locker(window.reader->getReaderService()->getMutex());
            window.reader->getAbstractReadService()->preparePage();
        }
        const QImage shown = window.reader->grab().toImage();
        EXPECT_EQ(ribbon(shown, 0), left);
        EXPECT_EQ(ribbon(shown, pageWidth), !left);
        store->deleteStressFromMemory(held);
    }
}

// The first spread of a first open shows both its pages: when the first
// page is ready before the parse has filled the right one, the right page
// comes as soon as the book is laid out, not at the reader's next turn.
TEST_F(ReaderWindowTest, TheFirstSpreadShowsItsRightPageOnceTheParseHasFilledIt)
{
    TempDir books;
    const std::string path = corpusTxt(books);
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(path, "119", spreadWindow());
    ASSERT_TRUE(window.waitForWholeBook());
    // The right page comes when the parse that filled it returns, which may
    // be that of the re-layout following the first page.
    EXPECT_TRUE(window.waitFor([&] {
        QMutexLocker locker(window.reader->getReaderService()->getMutex());
        Page* page = window.reader->getAbstractReadService()->getPage();
        return !page->leftPage->lines.empty() && !page->rightPage->lines.empty();
    })) << "the right page of the first spread";
}

// A spread prepared while its right page could not be shown yet (the parse
// was still filling it) shows that page as soon as the parse says it can be,
// not only once the parse returns.
TEST_F(ReaderWindowTest, AWithheldRightPageShowsWhenTheParseSaysItCanBeShown)
{
    TempDir books;
    const std::string path = corpusTxt(books);
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(path, "120", spreadWindow());
    ASSERT_TRUE(window.waitForWholeBook());
    AbstractReadService* facade = window.reader->getAbstractReadService();
    QMutex* mutex = window.reader->getReaderService()->getMutex();
    const auto rightShown = [&] {
        QMutexLocker locker(mutex);
        return !facade->getPage()->rightPage->lines.empty();
    };
    ASSERT_TRUE(window.waitFor(rightShown));
    {
        // The spread as a preparation leaves it when its right page is not
        // whole: the left page alone, the right one kept for the next turn.
        QMutexLocker locker(mutex);
        PageIndexService* index = facade->getPageIndexService();
        const PageIndexHandle right = *index->getPageIndexRight();
        index->setPageIndexRightEnd(&right);
        index->setPageIndexRight(PageIndexService::NonePageIndex);
        facade->preparePage();
        ASSERT_TRUE(facade->getPage()->rightPage->lines.empty());
    }
    static_cast<ReadAreaInterface*>(window.reader)->nextPageReady();
    EXPECT_TRUE(window.waitFor(rightShown)) << "the right page once the parse said it can be shown";
}

// The catalog list shows right after the first page of a long book, while
// the rest is still parsed; an entry clicked before the parse reached its page
// shows that page once the book is paginated, without a message.
TEST_F(ReaderWindowTest, TheCatalogListShowsAfterTheFirstPageAndAnEarlyClickWaitsForItsPage)
{
    const std::string path = OpenedWindow::packagingGuide();
    if (path.empty()) GTEST_SKIP() << "packaging guide missing";
    OpenedWindow window(path, "117");
    int wholeBooks = 0;
    QObject::connect(window.reader, &ReaderWidget::makeCatalogList, window.reader, [&] { ++wholeBooks; });
    CatalogWidget* tree = window.reader->catalogPanel()->tree();
    ASSERT_TRUE(window.waitForPage());
    ASSERT_TRUE(window.waitFor(
        [&] { return tree->topLevelItemCount() > 0 || window.reader->getReaderService()->isParseReturned(); }));
    ASSERT_FALSE(window.reader->getReaderService()->isParseReturned()) << "the list fills before the whole book";
    EXPECT_GT(tree->topLevelItemCount(), 10);
    EXPECT_EQ(wholeBooks, 0);

    // The last chapter, whose page the parse has not reached yet.
    QTreeWidgetItem* last = tree->topLevelItem(tree->topLevelItemCount() - 1);
    Catalog* lastEntry = window.reader->getAbstractReadService()->getParseFinishData()->getCatalog()->children.back().get();
    ASSERT_EQ(last->type(), lastEntry->index);
    const bool pageKnown =
        window.reader->getAbstractReadService()->getParseFinishData()->getPageIndexByHtmlFileName(lastEntry->link) !=
        nullptr;
    const long long before = window.shownStart();
    window.reader->catalogPanel()->entryCatalog(last, 0);
    if (!pageKnown) {
        EXPECT_EQ(window.shownStart(), before) << "no page to show yet";
    }
    ASSERT_TRUE(window.waitForWholeBook());
    window.waitFor([&] { return wholeBooks > 0 && window.shownStart() != before; });
    std::unique_ptr<PageIndexHandle> target =
        window.reader->getAbstractReadService()->getParseFinishData()->getPageIndexByHtmlFileName(lastEntry->link);
    ASSERT_NE(target, nullptr);
    Position start;
    window.reader->getAbstractReadService()->getParseFinishData()->getPositionByPageIndex(target.get(), &start);
    EXPECT_EQ(window.shownStart(), start.getCurrentNumber());
    EXPECT_TRUE(window.hub.callsOf("showMessage").isEmpty());
    EXPECT_EQ(wholeBooks, 1);
}

TEST_F(ReaderWindowTest, JumpsByPositionByCatalogAndToTheFirstPage)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(path, "113");
    ASSERT_TRUE(window.waitForWholeBook());
    for (int i = 0; i < 4; ++i) tap(window.reader, QPoint(window.reader->width() - 2, 300));
    const long long fourth = window.shownStart();
    window.reader->toFirstPage();
    EXPECT_EQ(window.shownStart(), 0);
    window.reader->entryPageByNumber(fourth);
    EXPECT_EQ(window.shownStart(), fourth);

    Catalog* root = window.reader->getAbstractReadService()->getParseFinishData()->getCatalog();
    ASSERT_NE(root, nullptr);
    ASSERT_GE(root->children.size(), 2u);
    window.reader->toFirstPage();
    window.reader->entryPageByCatalog(root->children.back().get());
    EXPECT_GT(window.shownStart(), fourth) << "the last chapter lies beyond the fourth page";
}

namespace {

// The catalog list's first paint once it has rows: the state it showed, and
// the parents expanded after it; the window's paints of the page, with the
// rows the list had at the first; and the calls the reading facade queued (on
// a plain object of its own: the page ahead, the pictures around) that ran
// between the page's first paint and the list's.
class CatalogPaintWatch : public QObject {
public:
    CatalogPaintWatch(QTreeWidget* tree, ReaderWidget* reader) : tree(tree), reader(reader)
    {
        qApp->installEventFilter(this);
        QObject::connect(tree, &QTreeWidget::itemExpanded, this, [this] { expandedAfter += painted ? 1 : 0; });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall && pagePaints > 0 && !painted &&
            watched->metaObject() == &QObject::staticMetaObject) {
            ++plainCallsBetween;
        }
        if (event->type() != QEvent::Paint) return false;
        if (watched == reader) {
            if (reader->contentReady() && pagePaints++ == 0) {
                rowsAtFirstPage = tree->topLevelItemCount();
                QMutexLocker locker(reader->getReaderService()->getMutex());
                ParseFinishData* data = reader->getAbstractReadService()->getParseFinishData();
                catalogAtFirstPage =
                    data != nullptr && data->getCatalog() != nullptr && !data->getCatalog()->children.empty();
            }
        } else if (watched == tree->viewport() && tree->topLevelItemCount() > 0 && !painted) {
            painted = true;
            firstCurrent = tree->currentItem();
            firstParentExpanded = firstCurrent && firstCurrent->parent() && firstCurrent->parent()->isExpanded();
        }
        return false;
    }

    QTreeWidget* tree;
    ReaderWidget* reader;
    bool painted = false;
    int expandedAfter = 0;
    QTreeWidgetItem* firstCurrent = nullptr;
    bool firstParentExpanded = false;
    int pagePaints = 0;
    int rowsAtFirstPage = -1;
    int plainCallsBetween = 0;
    // The parse had read the table of contents when the page was first painted.
    bool catalogAtFirstPage = false;
};

QTreeWidgetItem* catalogItem(QTreeWidget* tree, const Catalog* entry)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->type() == entry->index) return *it;
    }
    return nullptr;
}

Catalog* shownCatalog(OpenedWindow& window)
{
    QMutexLocker locker(window.reader->getReaderService()->getMutex());
    return window.reader->getAbstractReadService()->shownCatalog();
}

}  // namespace

// Opened on a page of a nested entry, the window's first frame shows the page
// alone: the list's rows, whose glyphs are mostly new to the process, cost more
// than the page. They come in the frame right after it, before the work the
// page's paint queues (the page ahead, the pictures around it), which would
// hold them back by a page's layout. The list's first frame shows that entry
// selected in its expanded parent: selected after that frame, the parent would
// expand and the whole list be painted again. A reader's own pick in the list
// is not overridden; following the page again selects its entry without
// painting the page again.
TEST_F(ReaderWindowTest, TheCatalogsFirstFrameFollowsThePagesWithTheShownEntrySelectedAndAUserPickStays)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    long long nestedStart = -1;
    {
        OpenedWindow window(path, "131");
        ASSERT_TRUE(window.waitForWholeBook());
        QTreeWidget* tree = window.reader->catalogPanel()->tree();
        for (const auto& chapter : window.reader->getAbstractReadService()->getParseFinishData()->getCatalog()->children) {
            for (const auto& section : chapter->children) {
                window.reader->entryPageByCatalog(section.get());
                Catalog* shown = shownCatalog(window);
                QTreeWidgetItem* item = shown ? catalogItem(tree, shown) : nullptr;
                if (item && item->parent()) {
                    nestedStart = window.shownStart();
                    break;
                }
            }
            if (nestedStart >= 0) break;
        }
        ASSERT_GE(nestedStart, 0) << "a page whose entry is nested";
    }

    OpenedWindow::Options options;
    options.hubPosition = nestedStart;
    OpenedWindow window(path, "132", options);
    QTreeWidget* tree = window.reader->catalogPanel()->tree();
    CatalogPaintWatch watch(tree, window.reader);
    ASSERT_TRUE(window.waitForPage());
    ASSERT_TRUE(window.waitFor([&] { return watch.painted && tree->currentItem() != nullptr; }));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.shownStart(), nestedStart);
    QTreeWidgetItem* expected = catalogItem(tree, shownCatalog(window));
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(expected->parent(), nullptr);
    EXPECT_EQ(watch.rowsAtFirstPage, 0) << "the page's first frame goes without the list's rows";
    // On a loaded machine the table of contents may come after the page's
    // first frame: its rows then follow once it comes, after what was queued.
    if (watch.catalogAtFirstPage) {
        EXPECT_EQ(watch.plainCallsBetween, 0) << "the facade's queued work ran before the list's first frame";
    }
    EXPECT_EQ(watch.firstCurrent, expected) << "selected in the first frame that shows the list";
    EXPECT_TRUE(watch.firstParentExpanded);
    EXPECT_EQ(watch.expandedAfter, 0);

    // The reader's pick stays over the page it shows.
    QTreeWidgetItem* pick = tree->topLevelItem(0);
    tree->setCurrentItem(pick);
    window.reader->catalogPanel()->entryCatalog(pick, 0);
    window.reader->repaint();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(tree->currentItem(), pick);
    EXPECT_EQ(shownCatalog(window), nullptr);

    // What the parse still paints (the page numbers once the book is laid out) is over first.
    ASSERT_TRUE(window.waitForWholeBook());
    QCoreApplication::processEvents();
    tree->setCurrentItem(tree->topLevelItem(tree->topLevelItemCount() - 1));
    const int pagePaints = watch.pagePaints;
    window.reader->setUserSelectedCatalog(false);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QTreeWidgetItem* followed = catalogItem(tree, shownCatalog(window));
    ASSERT_NE(followed, nullptr);
    EXPECT_NE(followed, tree->topLevelItem(tree->topLevelItemCount() - 1));
    EXPECT_EQ(tree->currentItem(), followed);
    EXPECT_EQ(watch.pagePaints, pagePaints) << "the list follows the page without painting it";
}

namespace {

// The regions of the window's paints once the parse has ended.
class PaintsAfterParse : public QObject {
public:
    explicit PaintsAfterParse(ReaderWidget* reader) : reader(reader) { reader->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && reader->getAbstractReadService() &&
            reader->getAbstractReadService()->getParseFinish()) {
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        }
        return false;
    }

    ReaderWidget* reader;
    std::vector<QRegion> regions;
};

}  // namespace

// The parse's end adds only the page numbers: the window paints their band,
// not the page above it, and the frame is the page as a whole paint draws it.
TEST_F(ReaderWindowTest, TheParsesEndPaintsOnlyThePageNumbersBand)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(path, "133");
    PaintsAfterParse paints(window.reader);
    ASSERT_TRUE(window.waitForWholeBook());
    ASSERT_TRUE(window.waitFor([&] { return !paints.regions.empty(); }));
    const QRect band = window.reader->getAbstractReadService()->pageNumberBand();
    ASSERT_FALSE(band.isEmpty());
    for (const QRegion& region : paints.regions) {
        EXPECT_TRUE(region == (QRegion(band) & window.reader->rect())) << "a paint beyond the band";
    }
    const QImage* frame = dynamic_cast<QImage*>(window.reader->window()->backingStore()->paintDevice());
    ASSERT_NE(frame, nullptr);
    const QRect shown(window.reader->mapTo(window.reader->window(), QPoint(0, 0)), window.reader->size());
    const QImage whole = window.reader->grab().toImage().convertToFormat(frame->format());
    EXPECT_TRUE(frame->copy(shown) == whole) << "the frame differs from a whole paint";
}
