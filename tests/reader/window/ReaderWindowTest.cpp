// The reading window on the real engine with real books: opening, input,
// re-layouts, closing and the messages of failed parses.
#include "tests/reader/window/OpenedWindow.h"

#include "core/foundation/model/Catalog.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/parse/ParseFinishData.h"
#include "reader/window/CatalogUIService.h"
#include "reader/window/CatalogWidget.h"
#include "reader/window/ReaderParseThread.h"
#include "tests/support/Corpus.h"
#include "tests/support/ZipFixture.h"
#include "tests/support/qt/OSNameOverride.h"
#include "tests/support/qt/SyntheticInput.h"
#include "tests/support/qt/TestDatabase.h"
#include "app/foundation/system/SystemService.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QLabel>
#include <QWheelEvent>

namespace {

// An empty path means the corpus is not installed; tests check for it and skip.
std::string corpusEpub()
{
    return Corpus::book("live-manual-en.epub");
}

// The corpus's Chinese TXT as a reader gets it after the import: UTF-8.
std::string corpusTxt(const TempDir& folder)
{
    const std::string gbk = Corpus::book("tang300-gbk.txt");
    // An empty result at either step is passed on, so the caller skips the test instead of opening
    // a broken book. The converted file lands in the caller's folder, which has to outlive the
    // window reading it.
    if (gbk.empty()) return std::string();
    const std::string utf8 = Corpus::utf8FromGbk(TempDir::read(gbk));
    return utf8.empty() ? std::string() : folder.write("tang300.txt", utf8);
}

// Press and release fall on the same point, so this is a tap under the five pixel rule. The page
// turns before the call returns, which is why callers read shownStart() right after it.
void tap(QWidget* widget, QPoint point)
{
    SyntheticInput::press(widget, point);
    SyntheticInput::release(widget, point);
}

// Taps the right edge until the shown page stops changing; the number of turns.
int turnToLastPage(OpenedWindow& window)
{
    // The end is recognised by a tap that leaves the start unchanged, and that tap is not counted.
    // Call it only after waitForWholeBook, since a page not yet parsed could look like the end.
    int turns = 0;
    long long before = window.shownStart();
    for (;;) {
        tap(window.reader, QPoint(window.reader->width() - 2, window.reader->height() / 2));
        const long long after = window.shownStart();
        if (after == before) return turns;
        EXPECT_GT(after, before) << "a right-edge tap moves forward";
        before = after;
        ++turns;
        // The check above does not stop the loop when it fails, so this bound ends a run in which
        // the page keeps jumping about.
        if (turns > 5000) return turns;
    }
}

class ReaderWindowTest : public ::testing::Test {
protected:
    // Kept by the fixture, the database outlives the windows of a test, and a second window can
    // read what the first one stored.
    TestDatabase database;
};

}  // namespace

TEST(ReaderParseMessage, EachCodeHasItsText)
{
    // 0 and 1000 are no failures and give no text, even though an info is passed. 400 and 401
    // share one wording, while 399, just below them, falls to the general one.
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
    // The hub records calls from the constructor on, so these three are the first of the whole
    // opening: the reader is announced, the template fetched, then the position asked for.
    EXPECT_EQ(window.hub.names().mid(0, 3),
              (QStringList{"saveCurrentOpenedReader", "getXhtmlTemplateFile", "getReaderPosition"}));
    EXPECT_EQ(window.reader->titleLabel()->text(), "<b>Book</b> 101");
    EXPECT_EQ(window.reader->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(window.dialog->windowTitle(), window.reader->titleLabel()->text());
    EXPECT_EQ(window.shownStart(), 0);
    EXPECT_GT(turnToLastPage(window), 20);
    // The result of the wait is not needed: the count below fails both for a missing catalog and
    // for a second one.
    window.waitFor([&] { return catalogs > 0; });
    EXPECT_EQ(catalogs, 1) << "the catalog is built once";

    // Read before the close, because the close has to hand over exactly this position. Clearing
    // the calls leaves only those the close makes.
    const long long last = window.shownStart();
    window.hub.calls.clear();
    window.dialog->close();
    EXPECT_EQ(window.hub.names(), (QStringList{"saveReaderPosition", "removeCurrentOpenedReader"}));
    EXPECT_EQ(window.hub.calls[0].arguments, (QVariantList{last, 101LL}));
}

// A resize or a text size that arrives while the first open still parses
// waits for it: the first open builds the catalog, then the re-layout runs.
TEST_F(ReaderWindowTest, ARelayoutDuringTheFirstOpenFollowsItAndTheCatalogIsBuilt)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(path, "105");
    int catalogs = 0;
    int parses = 0;
    QObject::connect(window.reader, &ReaderWidget::makeCatalogList, window.reader, [&] { ++catalogs; });
    // The case only exists while the first parse still runs, so the test stops here if the parse
    // has already returned.
    ASSERT_FALSE(window.reader->getReaderService()->isParseReturned());
    window.reader->startChangeConfig();
    ASSERT_TRUE(window.waitFor([&] { return catalogs > 0; }));
    // Connected only now, so pages shown before the catalog came are not counted and the wait
    // below needs a later one.
    QObject::connect(window.reader, &ReaderWidget::pageReady, window.reader, [&] { ++parses; });
    // The re-layout that followed shows its page too.
    ASSERT_TRUE(window.waitFor([&] { return parses > 0; }));
    ASSERT_TRUE(window.waitForWholeBook());
    // Still one after the second parse: a re-layout keeps the catalog of the first open.
    EXPECT_EQ(catalogs, 1);
    EXPECT_GT(window.reader->catalogPanel()->tree()->topLevelItemCount(), 0);
}

TEST_F(ReaderWindowTest, TheStartComesFromTheHubElseFromTheReadHistory)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    // Set inside the block and used after it. The end of the block closes the first window, so its
    // place is in the history before the next window opens.
    long long third = -1;
    {
        OpenedWindow window(path, "102");
        ASSERT_TRUE(window.waitForPage());
        EXPECT_EQ(window.shownStart(), 0) << "no hub position and no history: the beginning";
        for (int i = 0; i < 3; ++i) tap(window.reader, QPoint(window.reader->width() - 2, 300));
        third = window.shownStart();
        // A start of 0 would make the checks below pass without any stored position, so the test
        // stops if the taps turned nothing.
        ASSERT_GT(third, 0);
    }
    // Each OpenedWindow has a hub of its own, so the position the first window handed over is not
    // in this one. Only the history in the shared database can supply it.
    OpenedWindow fromHistory(path, "102");
    ASSERT_TRUE(fromHistory.waitForPage());
    EXPECT_EQ(fromHistory.shownStart(), third);

    OpenedWindow::Options options;
    // Book 103 has not been opened in this test and so has no history; the start can only come
    // from the hub.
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
    // Ten pixels from the edge, so a release five pixels further right still falls inside the
    // widget.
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
    // The distance is taken per axis: five pixels off on both is still a tap, six on one is not.
    // The start is read anew for each case, since the first two turn the page.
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
    // A tap at this edge would turn the page, so a release wrongly taken as a tap shows up as a
    // changed start.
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
    // The delta goes in as the angle, with no pixel delta. Negative values turn forward, positive
    // ones back.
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
    // Two turns forward and one back end on the page the first turn reached.
    EXPECT_EQ(window.shownStart(), one);

    // Holds for the rest of the test. Declared after the window, it is destroyed before it, so the
    // window closes without the override.
    OSNameOverride mac(SystemService::MAC);
    start = window.shownStart();
    wheel(-120, Qt::ScrollUpdate);
    wheel(-120, Qt::ScrollUpdate);
    wheel(0, Qt::ScrollUpdate);
    EXPECT_EQ(window.shownStart(), start) << "nothing before the gesture ends";
    // The end event carries a delta of 0, so the direction of the turn has to come from the
    // updates before it.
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
        // 64 is the last row of the top margin and 65 the first below it. For the user the first
        // press sets the bookmark and the second takes it away; for a guest neither does anything.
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
    // Latches on the first match, so a later change of the window's id cannot overwrite
    // `openedBefore`.
    bool made = false;
    bool openedBefore = false;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(object);
        // The filter sits on the application and sees the events of every object, so it narrows
        // them to top-level windows, and below to the one that holds a ReaderWidget.
        if (event->type() == QEvent::WinIdChange && !made && widget && widget->isWindow()) {
            if (auto* reader = widget->findChild<ReaderWidget*>()) {
                made = true;
                // The reader service exists only once the book has been opened, so a null here
                // means the window came first.
                openedBefore = reader->getReaderService() != nullptr;
            }
        }
        // False lets every event go on to its receiver; the watch only looks.
        return false;
    }
};

TEST_F(ReaderWindowTest, TheBookOpensBeforeTheWindowSystemMakesTheWindowAndAtTheSizeItShows)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    NativeWindowWatch watch;
    // Installed before the window is constructed, because the constructor already builds and shows
    // the dialog.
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

TEST_F(ReaderWindowTest, ResizesOfTenPixelsReLayOutFromTheSamePosition)
{
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(path, "108");
    ASSERT_TRUE(window.waitForWholeBook());
    // Moves off the beginning, so the position to be kept is not simply the start of the book.
    for (int i = 0; i < 5; ++i) tap(window.reader, QPoint(window.reader->width() - 2, 300));
    const QSize size = window.reader->size();
    window.reader->resize(size + QSize(9, 0));
    EXPECT_EQ(window.reader->rememberedPosition(), -1) << "9 pixels keep the layout";
    // Measured against the size the page was laid out for, not the last resize: this step is only
    // one pixel wider than the one before, yet the total of 10 starts a re-layout.
    window.reader->resize(size + QSize(10, 0));
    const long long remembered = window.reader->rememberedPosition();
    ASSERT_NE(remembered, -1);
    window.reader->resize(size + QSize(40, 0));
    EXPECT_EQ(window.reader->rememberedPosition(), remembered) << "a second re-layout starts from the same place";
    ASSERT_TRUE(window.waitFor([&] { return window.reader->getReaderService()->isParseReturned(); }));
    window.waitFor([&] { return window.shownStart() >= 0; });
    // The new page has to contain the remembered position but may begin before it, because the
    // page breaks differ at the new width.
    EXPECT_LE(window.shownStart(), remembered);
}

TEST_F(ReaderWindowTest, AUtf8TxtOpensAndTurnsToItsEnd)
{
    // Declared before the window, so the folder with the book is removed only after the window is
    // gone.
    TempDir books;
    const std::string path = corpusTxt(books);
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(path, "109");
    ASSERT_TRUE(window.waitForWholeBook());
    EXPECT_EQ(window.shownStart(), 0);
    EXPECT_GT(turnToLastPage(window), 5);
    EXPECT_TRUE(window.hub.callsOf("showMessage").isEmpty());
}

TEST_F(ReaderWindowTest, AHostileBookReportsItsCodeAndClosesWithoutAHang)
{
    TempDir books;
    // A readable ZIP whose container names no package document, so the parse gets past the archive
    // and fails on the format with code 400.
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
        // The failure arrives through the event loop. Waiting for a page would run out its full
        // minute here, as none ever becomes ready.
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
    const std::string path = corpusEpub();
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(path, "111");
    // Waits only until the service exists, not for a page, so that the close falls into the first
    // part of the parse.
    ASSERT_TRUE(window.waitFor([&] { return window.reader->getReaderService() != nullptr; }));
    window.dialog->close();
    // Fails only when the parse has marked itself finished but its call has not returned, the
    // state a close must not leave behind.
    EXPECT_TRUE(window.reader->getReaderService()->isParseReturned() ||
                !window.reader->getAbstractReadService()->getParseFinish());
    const QStringList names = window.hub.names();
    const int save = names.indexOf("saveReaderPosition");
    const int remove = names.indexOf("removeCurrentOpenedReader");
    // Needed before the comparison: a missing save has index -1 and would count as lower than the
    // other. A missing remove fails the comparison by itself.
    ASSERT_NE(save, -1);
    EXPECT_LT(save, remove);
    EXPECT_EQ(window.hub.calls[save].arguments, (QVariantList{0LL, 111LL}));
}

TEST_F(ReaderWindowTest, AWindowWhoseBookNeverOpenedClosesAtOnce)
{
    // OpenedWindow's constructor normally does this; here the dialog is built directly, so the
    // engine has to be set up by hand.
    OpenedWindow::initEngine();
    FakeHub hub;
    auto config = std::make_unique<ConfigCoreService>("7", "112", nullptr);
    // With an unknown style no theme is found and the book is never opened, which leaves the
    // reader without a title bar and without a page.
    config->setStyleName("no such theme");
    auto* book = new Book();
    book->bookId = "112";
    ReaderWidget* reader = ReaderDialogBuilder::open(book, std::move(config), &hub, &hub.user,
                                                     new SDKParaInfo("7", "a", "k"), "/nonexistent", "x");
    QPointer<QWidget> dialog = reader->window();
    QCoreApplication::processEvents();
    EXPECT_EQ(reader->titleLabel(), nullptr) << "no theme, no title bar";
    // Input, closing of menus and lookups have to work without an opened book; the two lookups
    // answer null.
    SyntheticInput::doubleClick(reader, QPoint(10, 10));
    reader->addCloseType(CloseSelectMenu);
    reader->runClose();
    EXPECT_EQ(reader->getImage("cover.jpg"), nullptr);
    EXPECT_EQ(reader->getTextStress(5), nullptr);
    dialog->close();
    EXPECT_TRUE(hub.names().contains("removeCurrentOpenedReader"));
    // No book was opened, so there is no position to hand over, but the reader is still taken off
    // the hub's list.
    EXPECT_FALSE(hub.names().contains("saveReaderPosition"));
    // Deferred deletes are not carried out by a plain processEvents here, so they are sent
    // explicitly; only then can the pointer show that the closed dialog deletes itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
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
    // The number is the start of a page of the same layout, so the jump from the first page lands
    // on exactly that start.
    window.reader->entryPageByNumber(fourth);
    EXPECT_EQ(window.shownStart(), fourth);

    Catalog* root = window.reader->getAbstractReadService()->getParseFinishData()->getCatalog();
    ASSERT_NE(root, nullptr);
    // With a single chapter the last would also be the first, and the jump below would prove
    // nothing.
    ASSERT_GE(root->children.size(), 2u);
    // Back to the beginning, so that only the catalog jump can bring the window beyond the fourth
    // page.
    window.reader->toFirstPage();
    window.reader->entryPageByCatalog(root->children.back().get());
    EXPECT_GT(window.shownStart(), fourth) << "the last chapter lies beyond the fourth page";
}
