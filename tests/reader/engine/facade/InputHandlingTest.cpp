#include "app/foundation/paint/PaintService.h"
#include "core/parse/xhtml/TextHyperlink.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/stress/TextSelection.h"
#include "tests/reader/engine/facade/FacadeFixture.h"
#include "tests/support/qt/MessageCapture.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Cursor = std::pair<int, int>;

// The window's reading area: its paint handler paints the page under the
// reading mutex.
class ReaderWidget : public QWidget {
public:
    ReaderWidget(AbstractReadService* facade, QMutex* mutex) : facade(facade), mutex(mutex) {}
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter qp(this);
        PaintService painter(&qp);
        QMutexLocker locker(mutex);
        facade->paint(&painter, facade->getPageIndexService()->getPageNum());
        ++paints;
    }

private:
    AbstractReadService* facade;
    QMutex* mutex;
};

// Stands in for the system's URL handler.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

class InputHandlingTest : public FacadeFixture {
protected:
    void tap(QPoint p)
    {
        facade->onFingerPress(p, "#000000");
        facade->onFingerSingleTap(p);
    }
    void ctrlTap(QPoint p)
    {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        facade->onKeyPress(&down);
        tap(p);
        facade->onkeyRelease(&up);
    }
    // Press at from, move there (the selection starts) and on to to.
    void drag(QPoint from, QPoint to)
    {
        facade->onFingerPress(from, "#000000");
        facade->onFingerMove(from);
        facade->onFingerMove(to);
    }
    QPoint at(int block, int paragraph, int element, bool rightSide = false)
    {
        ElementArea* a = areaAt(block, paragraph, element, rightSide);
        EXPECT_NE(nullptr, a) << block << "," << paragraph << "," << element;
        return a == nullptr ? QPoint() : centre(a);
    }
    Stress* mark(int type, int from, int to, const std::string& note = std::string())
    {
        auto stress = std::make_unique<Stress>();
        stress->stressType = type;
        stress->setTextStart(number(0, 0, from));
        stress->setTextEnd(number(0, 0, to));
        stress->commentcontent = note;
        stress->content = "marked";
        return facade->getStressService()->addStressToMemory(std::move(stress))->getStress();
    }
    static QString clipboard() { return QGuiApplication::clipboard()->text(); }
    // One page of one paragraph: h is element 2, w element 8.
    void helloWorldPage()
    {
        open(PageIndexService::SinglePage);
        paragraph(0, 0, "hello world");
        data->pages[0].emplace_back(0, 0, 0);
        show(0, 0);
    }
    // One paragraph on two pages: a to j (elements 2 to 11), then k on.
    void alphabetOnTwoPages(int shown)
    {
        open(PageIndexService::SinglePage);
        paragraph(0, 0, "abcdefghijklmnopqrstuvwxyz");
        data->pages[0] = {Position(0, 0, 0), Position(0, 0, 12)};
        show(0, shown);
    }
};

TEST_F(InputHandlingTest, TapsAtTheMarginsTurnAndTheGapTogglesTheSpine)
{
    open(PageIndexService::SinglePage);
    pagesOfParagraphs(0, 4);
    show(0, 1);
    facade->onFingerSingleTap(QPoint(10, 200));  // no press before it
    EXPECT_EQ(Cursor(0, 1), left());
    tap(QPoint(10, 200));
    EXPECT_EQ(Cursor(0, 0), left());
    tap(QPoint(Width - 10, 200));
    EXPECT_EQ(Cursor(0, 1), left());
    tap(at(0, 1, 3));  // on plain text: nothing
    EXPECT_EQ(Cursor(0, 1), left());

    open(PageIndexService::DoublePage);
    pagesOfParagraphs(0, 4);
    show(0, 0);
    tap(QPoint(2 * Width - 10, 200));
    EXPECT_EQ(Cursor(0, 2), left());
    const bool spine = config->getReadAreaSepLineStauts();
    tap(QPoint(Width + 15, 200));
    EXPECT_EQ(!spine, config->getReadAreaSepLineStauts());
    EXPECT_EQ(Cursor(0, 2), left());
}

TEST_F(InputHandlingTest, OpenPopupsCloseFirstAndStopTheWheel)
{
    open(PageIndexService::SinglePage);
    pagesOfParagraphs(0, 4);
    show(0, 1);

    config->setSelectedMenuEntry("Right");
    facade->addCloseType(CloseSelectMenu);
    tap(QPoint(10, 200));
    EXPECT_EQ(1, area.count("hideSelectMenu"));
    EXPECT_EQ(1, area.count("setReaderFocus"));
    EXPECT_EQ(Cursor(0, 1), left());

    config->setSelectedMenuEntry("Follow");
    facade->addCloseType(CloseSelectMenu);
    tap(QPoint(10, 200));
    EXPECT_EQ(2, area.count("hideSelectMenu"));
    EXPECT_EQ(Cursor(0, 0), left());

    facade->addCloseType(CloseSeachResultPanel);
    facade->onWheetDown();
    facade->onWheetUp();
    EXPECT_EQ(Cursor(0, 0), left());
    facade->clearClose();

    // The wheel saves the position like every other turn.
    facade->onWheetDown();
    facade->onWheetDown();
    EXPECT_EQ(Cursor(0, 2), left());
    EXPECT_EQ(number(0, 2, 0), saved());
    facade->onWheetUp();
    EXPECT_EQ(number(0, 1, 0), saved());
}

TEST_F(InputHandlingTest, LinksJumpAndComeBackAndOnlyWebAndMailLinksLeaveTheBook)
{
    open(PageIndexService::SinglePage);
    pagesOfParagraphs(0, 4);
    TextHyperlink links[] = {{15, 0, 1}, {37, 0, 2}, {37, 0, 3}, {37, 0, 4}};
    TextParagraphService* p = facade->paragraphs[{0, 0}].get();
    for (int i = 0; i < 4; ++i) {
        static_cast<TextWordElement*>(p->getElement(2 + i))->hyperlink = &links[i];
    }
    data->inBookLinks[{0, 1}] = PageIndexHandle(0, 3);
    data->webLinks[{0, 2}] = "https://example.org/a";
    data->webLinks[{0, 3}] = "file:///etc/passwd";
    data->webLinks[{0, 4}] = "mailto:reader@example.org";
    UrlCatcher catcher;
    for (const char* scheme : {"https", "file", "mailto"}) QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    show(0, 0);

    tap(at(0, 0, 2));  // without Ctrl a link is text
    EXPECT_EQ(Cursor(0, 0), left());
    ctrlTap(at(0, 0, 2));
    EXPECT_EQ(Cursor(0, 3), left());
    EXPECT_EQ(number(0, 0, 2), facade->getHyperlinkSource()->getCurrentNumber());
    EXPECT_EQ(number(0, 3, 0), saved());
    tap(QPoint(250, 30));
    EXPECT_EQ(Cursor(0, 3), left());
    tap(QPoint(100, 30));
    EXPECT_EQ(Cursor(0, 0), left());
    EXPECT_EQ(-1, facade->getHyperlinkSource()->getBlockIndex());

    MessageCapture messages;
    ctrlTap(at(0, 0, 3));
    ctrlTap(at(0, 0, 4));
    ctrlTap(at(0, 0, 5));
    EXPECT_EQ(Cursor(0, 0), left());
    EXPECT_EQ((QList<QUrl>{QUrl("https://example.org/a"), QUrl("mailto:reader@example.org")}), catcher.opened);
    EXPECT_EQ(1, messages.count("refused"));
    for (const char* scheme : {"https", "file", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
}

TEST_F(InputHandlingTest, DragSelectsAndReleaseCopiesInEitherMenuMode)
{
    helloWorldPage();

    config->setSelectedMenuEntry("Right");
    drag(at(0, 0, 2), at(0, 0, 6));
    facade->onFingerRelease(at(0, 0, 6));
    EXPECT_EQ("hello", clipboard());
    EXPECT_EQ(0, area.count("showSelectMenu"));

    config->setSelectedMenuEntry("Follow");
    drag(at(0, 0, 12), at(0, 0, 8));  // backwards
    facade->onFingerRelease(at(0, 0, 8));
    EXPECT_EQ("world", clipboard());
    ASSERT_EQ(1, area.count("showSelectMenu"));
    EXPECT_EQ("world", area.menuStress->content);
    EXPECT_FALSE(area.menuWebAddress);
}

TEST_F(InputHandlingTest, ADragOverRightToLeftTextSelectsInReadingOrderEitherWay)
{
    // Elements 2 to 5 the first word, read from the right; 7 to 10 the second.
    open(PageIndexService::SinglePage);
    paragraph(0, 0, "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD");
    data->pages[0].emplace_back(0, 0, 0);
    show(0, 0);
    ASSERT_GT(at(0, 0, 2).x(), at(0, 0, 5).x());
    config->setSelectedMenuEntry("Right");
    drag(at(0, 0, 2), at(0, 0, 5));
    facade->onFingerRelease(at(0, 0, 5));
    EXPECT_EQ(QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD"), clipboard());
    drag(at(0, 0, 10), at(0, 0, 7));
    facade->onFingerRelease(at(0, 0, 7));
    EXPECT_EQ(QString::fromUtf8("\u05E2\u05D5\u05DC\u05DD"), clipboard());
}

TEST_F(InputHandlingTest, DragPastAPageEndingParagraphTurnsAndGoesOn)
{
    alphabetOnTwoPages(0);
    // The page's end splits the word: its last area is the hyphen after j.
    ASSERT_NE(nullptr, areaAt(0, 0, 11));
    ElementArea* last = facade->getPage()->leftPage->lines.back()->areas.back();
    EXPECT_EQ("-", static_cast<TextWordElement*>(last->element)->text);

    drag(at(0, 0, 4), at(0, 0, 7));
    facade->onFingerMove(QPoint(last->xEnd + 10, centre(last).y()));  // not far enough
    EXPECT_EQ(Cursor(0, 0), left());
    facade->onFingerMove(QPoint(last->xEnd + 20, centre(last).y()));
    EXPECT_EQ(Cursor(0, 1), left());
    facade->onFingerMove(at(0, 0, 15));
    facade->onFingerRelease(at(0, 0, 15));
    EXPECT_EQ("cdefghijklmn", clipboard());
}

// Back over the page's first area: the page turns back at once and the
// pointer then moves the selection's start; the end stays where it was.
TEST_F(InputHandlingTest, DragBackOverAPageStartTurnsBackAndMovesTheStart)
{
    alphabetOnTwoPages(1);
    drag(at(0, 0, 15), at(0, 0, 13));
    facade->onFingerMove(at(0, 0, 12));
    EXPECT_EQ(Cursor(0, 0), left());
    facade->onFingerMove(at(0, 0, 6));
    facade->onFingerRelease(at(0, 0, 6));
    EXPECT_EQ("efghijklmn", clipboard());
}

TEST_F(InputHandlingTest, SelectingFromTheStartOfAMarkShowsTheMessageAndNoMenu)
{
    helloWorldPage();
    mark(StressHighlight, 4, 6);

    drag(at(0, 0, 4), at(0, 0, 9));
    facade->onFingerRelease(at(0, 0, 9));
    EXPECT_EQ(std::vector<QString>{QStringLiteral("不能在同一开始位置选择　!!")}, area.messages);
    EXPECT_EQ(0, area.count("showSelectMenu"));
}

// A bookmark marks its page, not the text of its line: a selection from its
// start is refused with what to do, a tap on the line opens no menu over it,
// and a picture that starts it gets no image menu.
TEST_F(InputHandlingTest, WhereABookmarkStartsNoMarkBeginsAndTheReaderIsToldWhatToDo)
{
    const std::vector<QString> removeFirst{QStringLiteral("此处已有书签, 不能在同一开始位置选择, 请先删除书签 !!")};
    helloWorldPage();
    mark(StressBookmark, 2, 12, "1");
    drag(at(0, 0, 2), at(0, 0, 9));
    facade->onFingerRelease(at(0, 0, 9));
    EXPECT_EQ(removeFirst, area.messages);
    tap(at(0, 0, 9));
    EXPECT_EQ(0, area.count("showSelectMenu"));
    EXPECT_EQ(removeFirst, area.messages);

    area.messages.clear();
    open(PageIndexService::SinglePage);
    paragraph(0, 0, "ab\x02" "cd");
    data->imageSizes[{0, 0}] = ReaderImageSizeHY(40, 30);
    data->pages[0].emplace_back(0, 0, 0);
    show(0, 0);
    mark(StressBookmark, 4, 4, "2");
    tap(at(0, 0, 4));
    EXPECT_EQ(0, area.count("showImageSelectMenu"));
    EXPECT_EQ(removeFirst, area.messages);
}

TEST_F(InputHandlingTest, DoubleClickSelectsAWordOrASentence)
{
    open(PageIndexService::SinglePage);
    paragraph(0, 0, "ab cd");
    paragraph(0, 1, "一二。三四五。六");
    data->pages[0].emplace_back(0, 0, 0);
    show(0, 0);

    EXPECT_TRUE(facade->onDoubleClick(at(0, 0, 3)));
    EXPECT_EQ("ab", facade->getSelectedText());
    EXPECT_EQ("ab", area.menuStress->content);

    EXPECT_TRUE(facade->onDoubleClick(at(0, 1, 7)));
    EXPECT_EQ("三四五。", facade->getSelectedText());

    EXPECT_FALSE(facade->onDoubleClick(QPoint(5, 5)));
}

// A sentence that began on the page before: the selection starts there, and
// the shown page's areas stay as they were laid out.
TEST_F(InputHandlingTest, SentenceStartOnAnEarlierPageLeavesTheShownPageAlone)
{
    open(PageIndexService::SinglePage);
    paragraph(0, 0, "一二。三四五六七八九");
    data->pages[0] = {Position(0, 0, 0), Position(0, 0, 7)};
    show(0, 1);
    ElementArea* first = areaAt(0, 0, 7);
    ASSERT_NE(nullptr, first);
    TextElement* element = first->element;

    EXPECT_TRUE(facade->onDoubleClick(at(0, 0, 8)));
    EXPECT_EQ("三四五六七八九", facade->getSelectedText());
    EXPECT_EQ(number(0, 0, 7), first->position.getCurrentNumber());
    EXPECT_EQ(element, first->element);
    EXPECT_EQ(first, facade->getPage()->areaMap.at(number(0, 0, 7)));
}

TEST_F(InputHandlingTest, ADragAcrossTwoChaptersCopiesBoth)
{
    open(PageIndexService::DoublePage);
    paragraph(0, 0, "abc");
    paragraph(1, 0, "xyz");
    data->pages[0].emplace_back(0, 0, 0);
    data->pages[1].emplace_back(1, 0, 0);
    show(0, 0);
    EXPECT_EQ(Cursor(1, 0), right());

    drag(at(0, 0, 2), at(1, 0, 3, true));
    facade->onFingerRelease(at(1, 0, 3, true));
    EXPECT_EQ("abc\nxy\n", clipboard());
}

TEST_F(InputHandlingTest, HoverCursorsAndTheNoteOfAMarkedWord)
{
    open(PageIndexService::SinglePage);
    paragraph(0, 0, "plain link noted booked");
    data->pages[0].emplace_back(0, 0, 0);
    TextHyperlink link(15, 0, 1);
    for (int i = 8; i <= 11; ++i) {
        static_cast<TextWordElement*>(facade->paragraphs[{0, 0}]->getElement(i))->hyperlink = &link;
    }
    show(0, 0);
    Stress* noted = mark(StressHighlightNote, 13, 18, "a note");
    mark(StressBookmark, 20, 24, "1");

    const struct {
        QPoint point;
        Qt::CursorShape cursor;
        int notes;
    } cases[] = {
        {at(0, 0, 3), Qt::IBeamCursor, 0},
        {at(0, 0, 9), Qt::PointingHandCursor, 0},
        {QPoint(5, 5), Qt::ArrowCursor, 0},
        {at(0, 0, 21), Qt::IBeamCursor, 0},  // a bookmark marks the page, not its text
        {at(0, 0, 14), Qt::PointingHandCursor, 1},
        {at(0, 0, 15), Qt::PointingHandCursor, 1},  // the dialog already shows it
    };
    for (const auto& c : cases) {
        facade->onFingerMove(c.point);
        EXPECT_EQ(c.cursor, area.cursors.back()) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(c.notes, area.count("showNoteDialog")) << c.point.x();
    }
    EXPECT_EQ(noted, area.menuStress);
    EXPECT_EQ(2, area.noteMode);

    area.hideNoteDialog();
    area.selectMenuShown = true;  // no note while the menu is up
    facade->onFingerMove(at(0, 0, 14));
    EXPECT_EQ(1, area.count("showNoteDialog"));
}

// With pop-ups open, a press on a marked word in "Follow" mode closes them,
// hides the note dialog and opens the mark's menu: all once the handler has
// let go of the reading mutex (the fixture checks every callback).
TEST_F(InputHandlingTest, APressWithPopupsOpenClosesThemAndOpensTheMarksMenu)
{
    helloWorldPage();
    Stress* marked = mark(StressHighlight, 8, 12);
    facade->addCloseType(CloseTranslateDialog);
    facade->addCloseType(CloseNothing3);
    area.noteDialogShown = true;

    facade->onFingerPress(at(0, 0, 9), "#000000");
    EXPECT_EQ((std::vector<std::string>{"hideTranslateDialog", "setReaderFocus", "hideNoteDialog", "showSelectMenu",
                                        "repaint"}),
              area.calls);
    EXPECT_EQ(marked, area.menuStress);
    EXPECT_EQ("marked", clipboard());
    EXPECT_FALSE(facade->isNeedClose());
    facade->onFingerSingleTap(at(0, 0, 9));  // the press opened a menu: no press to end
    EXPECT_EQ(1, area.count("showSelectMenu"));
}

// A tap on a picture opens the image menu with a new mark over it; the area
// the window gets stays valid when the page is prepared anew meanwhile.
TEST_F(InputHandlingTest, ATapOnAPictureOpensTheImageMenuWithAnAreaThatOutlivesThePage)
{
    open(PageIndexService::SinglePage);
    paragraph(0, 0, "ab\x02" "cd");
    data->imageSizes[{0, 0}] = ReaderImageSizeHY(40, 30);
    data->pages[0].emplace_back(0, 0, 0);
    show(0, 0);
    tap(at(0, 0, 4));
    ASSERT_EQ(1, area.count("showImageSelectMenu"));
    ASSERT_NE(nullptr, area.menuImage);
    EXPECT_EQ(number(0, 0, 4), area.menuStress->getNumber());
    show(0, 0);
    EXPECT_EQ(number(0, 0, 4), area.menuImage->position.getCurrentNumber());
    EXPECT_EQ(TextElement::Image, area.menuImage->element->elementType());
}

// The window shows the message in a modal box whose nested event loop paints
// the reader under the reading mutex; selecting again from the start of a
// mark must not hang there. A timer in the loop paints, then closes the box.
TEST_F(InputHandlingTest, AModalMessageBoxWhoseLoopPaintsTheReaderCloses)
{
    helloWorldPage();
    mark(StressHighlight, 4, 6);

    ReaderWidget reader(facade.get(), &readingMutex);
    reader.resize(Width, Height);
    reader.show();
    int paintsInBox = -1;
    area.messageBox = [&](const QString& message) {
        QMessageBox box(QMessageBox::Information, QString(), message);
        QTimer::singleShot(0, &box, [&] {
            reader.repaint();
            paintsInBox = reader.paints;
            box.done(0);
        });
        box.exec();
    };
    // A deadlock cannot be broken from inside: it stops the program instead.
    std::atomic<bool> returned{false};
    std::thread watchdog([&] {
        for (int tenths = 0; tenths < 600 && !returned; ++tenths) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!returned) {
            std::fprintf(stderr, "the modal message box hangs\n");
            std::abort();
        }
    });
    drag(at(0, 0, 4), at(0, 0, 9));
    facade->onFingerRelease(at(0, 0, 9));
    returned = true;
    watchdog.join();

    EXPECT_EQ(std::vector<QString>{QStringLiteral("不能在同一开始位置选择　!!")}, area.messages);
    EXPECT_GE(paintsInBox, 1);
}

// An element index outside its paragraph (std::out_of_range) ends the
// operation as a failed lookup; nothing reaches the window's event handler.
TEST_F(InputHandlingTest, AParagraphThatCannotBeReadEndsTheOperation)
{
    open(PageIndexService::SinglePage);
    paragraph(0, 0, "hello world");
    pagesOfParagraphs(1, 2);
    data->pages[0].emplace_back(0, 0, 0);
    show(0, 0);
    drag(at(0, 0, 2), at(0, 0, 6));
    facade->faulty.insert({0, 0});
    EXPECT_NO_THROW(facade->onFingerRelease(at(0, 0, 6)));
    EXPECT_TRUE(facade->getSelectedText().isNull());
    EXPECT_EQ(0, area.count("showSelectMenu"));

    facade->faulty.insert({1, 0});
    EXPECT_NO_THROW(facade->onWheetDown());
    EXPECT_EQ(Cursor(1, 0), left());
    EXPECT_TRUE(facade->getPage()->leftPage->lines.empty());
    facade->faulty.clear();
    EXPECT_NO_THROW(facade->onWheetDown());
    EXPECT_FALSE(facade->getPage()->leftPage->lines.empty());
}

}  // namespace

#include "InputHandlingTest.moc"
