// The left panel and the shortcuts in a real reading window.
#include "tests/reader/window/OpenedWindow.h"

#include "app/foundation/config/ConfigBaseService.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LineEdit.h"
#include "app/foundation/window/Dialog.h"
#include "reader/window/dialog/SelectMenuUIService.h"
#include "reader/window/fonts/TypeFacePanelService.h"
#include "reader/window/fonts/UserFontFiles.h"
#include "reader/window/lists/BookMarkUIService.h"
#include "reader/window/lists/BookNoteUIService.h"
#include "reader/window/lists/CatalogUIService.h"
#include "reader/window/lists/CatalogWidget.h"
#include "reader/window/lists/NoteListModel.h"
#include "reader/window/lists/ReaderCommonFrame.h"
#include "reader/window/panels/WordSettingUIService.h"
#include "reader/window/search/SeachPanelService.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/theme/PageStyle.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/stress/TextStress.h"
#include "tests/support/Corpus.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/SyntheticInput.h"
#include "tests/support/qt/TestDatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <functional>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTableWidget>
#include <QThread>
#include <QTest>

namespace {

// A label without the property reads as an empty string. The checks that the name ends in
// "_selected.png" therefore also show that the property is set.
QString picture(const IconButton& button) { return button.label->property("picturePath").toString(); }

// The database is a member of the fixture, so it exists before a test's body starts. It is
// destroyed only after the body's locals, and thus outlives the windows a test opens.
class LeftPanelTest : public ::testing::Test {
protected:
    TestDatabase database;
};

}  // namespace

TEST_F(LeftPanelTest, TogglesCloseOpenAndSwitchTheLists)
{
    const std::string book = Corpus::book("live-manual-en.epub");
    if (book.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(book, "113");
    ASSERT_TRUE(window.waitForWholeBook());
    ReaderWidget* reader = window.reader;
    ConfigCoreService* config = reader->getConfigCoreService();
    ASSERT_FALSE(reader->leftPanel()->isHidden());
    // Both widths are taken before the first click, because the fold changes them. The reader is
    // later expected to have gained this panel width, and the reopened panel to have it again.
    const int panelWidth = reader->leftPanel()->width();
    const int readerWidth = reader->width();

    // The catalog filled once from the parse, and a second build adds nothing.
    CatalogWidget* tree = reader->catalogPanel()->tree();
    const int chapters = tree->topLevelItemCount();
    EXPECT_GT(chapters, 0);
    reader->makeCatalogUI();
    EXPECT_EQ(tree->topLevelItemCount(), chapters);

    reader->toggle("dir").button->click();
    EXPECT_TRUE(reader->isLeftPanelAnimating());
    // Read while the animation still runs: the stored state changes with the click and not when
    // the panel has finished folding. The same goes for the buttons' pictures below.
    EXPECT_FALSE(config->getLeftPanelStauts());
    for (const char* name : {"dir", "note", "bookMark"}) {
        EXPECT_FALSE(picture(reader->toggle(name)).contains("_selected")) << name;
    }
    // Resizes during the animation start no re-layout.
    reader->resize(reader->width() + 40, reader->height());
    ASSERT_TRUE(OpenedWindow::waitFor([&] { return !reader->isLeftPanelAnimating(); }));
    EXPECT_TRUE(reader->leftPanel()->isHidden());
    // Only a lower bound, as the resize above asked for 40 pixels more. With a panel of 300 and a
    // reader of 896 pixels, any width from 1194 up passes.
    EXPECT_GE(reader->width(), readerWidth + panelWidth - 2);
    ASSERT_TRUE(window.waitForPage());

    reader->toggle("note").button->click();
    EXPECT_TRUE(config->getLeftPanelStauts());
    EXPECT_TRUE(picture(reader->toggle("note")).endsWith("_selected.png"));
    ASSERT_TRUE(OpenedWindow::waitFor([&] { return !reader->isLeftPanelAnimating(); }));
    EXPECT_FALSE(reader->leftPanel()->isHidden());
    EXPECT_FALSE(reader->noteList()->isHidden());
    EXPECT_TRUE(reader->catalogList()->isHidden());
    // The panel comes back at the width it had before the fold, give or take two pixels, and not
    // at one derived from the window, which has been resized since.
    EXPECT_NEAR(reader->leftPanel()->width(), panelWidth, 2);

    // The panel is open on another list now, so this click swaps the lists and does not fold.
    // Nothing has to be waited for, and the checks follow directly.
    reader->toggle("bookMark").button->click();
    EXPECT_FALSE(reader->isLeftPanelAnimating()) << "a switch between lists has no animation";
    EXPECT_FALSE(reader->bookMarkList()->isHidden());
    EXPECT_TRUE(reader->noteList()->isHidden());
    EXPECT_TRUE(picture(reader->toggle("bookMark")).endsWith("_selected.png"));
}

// The bookmark and note lists are made when their tabs are first chosen, not
// with the window, and then hold the marks set and removed before, in the
// theme chosen before.
TEST_F(LeftPanelTest, TheMarkListsMadeAtFirstUseHoldTheMarksSetBeforeInTheTheme)
{
    // Declared before the window, and so destroyed after it: the book's file stays on disk for as
    // long as the window is open.
    TempDir folder;
    std::string pages;
    for (int i = 0; i < 200; ++i) pages += "The river runs past the old mill and the willows lean over the water.\n\n";
    OpenedWindow window(folder.write("river.txt", pages), "116");
    ASSERT_TRUE(window.waitForWholeBook());
    ReaderWidget* reader = window.reader;
    const auto listsInPanel = [&] {
        // Direct children only, so that the widgets inside a list are not counted as lists. The
        // count goes from one, the catalog, to three once both other tabs have been chosen.
        return reader->leftPanel()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    };
    EXPECT_EQ(listsInPanel(), QList<QWidget*>{reader->catalogList()}) << "the open makes the catalog only";

    // Bookmarks on the first two pages, the first taken away again.
    StressService* store = reader->getAbstractReadService()->getStressService();
    // Takes the last bookmark of the store, so at least one must exist when it is called. After
    // the removal below, the last one is also the only one left.
    const auto newestBookmark = [&] { return store->getBookMarks()->back()->getStress()->getNumber(); };
    const long long first = window.shownStart();
    reader->operBookMark(true);
    const long long taken = newestBookmark();
    reader->entryNextPage();
    // The turn must have happened before the next call. operBookMark(true) on a page that already
    // has a bookmark takes it away, as the return to the first page shows, so calling it too early
    // would leave no bookmark instead of two.
    ASSERT_TRUE(OpenedWindow::waitFor([&] { return window.shownStart() != first; }));
    reader->operBookMark(true);
    ASSERT_EQ(store->getBookMarks()->size(), 2u);
    reader->toFirstPage();
    ASSERT_TRUE(OpenedWindow::waitFor([&] { return window.shownStart() == first; }));
    reader->operBookMark(true);
    ASSERT_EQ(store->getBookMarks()->size(), 1u);
    const long long second = newestBookmark();
    // Different numbers show that the bookmark left over is the second page's, and that the one
    // set first is the one that went.
    ASSERT_NE(second, taken);

    // Two highlights through the selection menu, the first cancelled again.
    const auto highlight = [&](int from) {
        // A highlight spans three elements, starting `from` elements after the start of the first
        // page. With 0 and 10 the two run from 0 to 3 and from 10 to 13, so they never overlap and
        // cancelling one cannot touch the other.
        Position start;
        start.fromNumber(first);
        start.setElementIndex(start.getElementIndex() + from);
        Position end = start;
        end.setElementIndex(start.getElementIndex() + 3);
        // release() gives up the unique pointer's ownership, and the menu gets a plain pointer.
        // The mark's number is read after the menu has closed, so the lambda relies on the mark
        // outliving the menu.
        Stress* mark = store->makeStress(QStringLiteral("the river"), &start, &end, std::string()).release();
        reader->showSelectMenu(mark, false, QPoint(100, 100));
        reader->getSelectMenu()->actionButton(QStringLiteral("stress"))->click();
        reader->runClose();
        return mark->getNumber();
    };
    const long long gone = highlight(0);
    const long long kept = highlight(10);
    // The menu is opened on the mark that is already stored, looked up by its number, and not on a
    // new one. Its cancel button then removes that highlight, and the single note left in the
    // store is the one in `kept`.
    reader->showSelectMenu(reader->getTextStress(gone)->getStress(), false, QPoint(100, 100));
    reader->getSelectMenu()->actionButton(QStringLiteral("cancel"))->click();
    ASSERT_EQ(nullptr, reader->getTextStress(gone));
    ASSERT_EQ(store->getNotes()->size(), 1u);

    reader->getConfigCoreService()->setStyleName(QStringLiteral("5"));
    reader->updateTheme();
    const PageStyle& night = *ThemeService::getPageStyleMap()->value(QStringLiteral("5"));
    // A precondition of the style sheet checks below. If both themes had the same list background,
    // finding or missing the night colour would not tell which theme a list is in.
    ASSERT_NE(night.listBackgroundColor, ThemeService::getPageStyleMap()->value(QStringLiteral("4"))->listBackgroundColor);
    EXPECT_EQ(listsInPanel().size(), 1) << "nor does a mark or a theme switch";

    reader->toggle(QStringLiteral("note")).button->click();
    // Asked for only after the click, since the click is what makes the list. The bookmark list is
    // fetched the same way further down.
    QWidget* notes = reader->noteList();
    EXPECT_FALSE(notes->isHidden());
    EXPECT_TRUE(reader->catalogList()->isHidden());
    const NoteListModel& rows = reader->notePanel()->rows();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.index(0).data(NoteListModel::NumberRole).toLongLong(), kept);
    EXPECT_TRUE(notes->styleSheet().contains(night.listBackgroundColor)) << notes->styleSheet().toStdString();

    reader->toggle(QStringLiteral("bookMark")).button->click();
    QWidget* bookmarks = reader->bookMarkList();
    EXPECT_FALSE(bookmarks->isHidden());
    EXPECT_TRUE(notes->isHidden());
    BookMarkUIService* bookmarkRows = reader->bookMarkPanel();
    ASSERT_EQ(bookmarkRows->rowCount(), 1);
    EXPECT_NE(bookmarkRows->row(second), nullptr);
    // This bookmark was set and removed before the list existed, so the list has to be filled from
    // the store's present content and not from a record of what was done.
    EXPECT_EQ(bookmarkRows->row(taken), nullptr);
    EXPECT_TRUE(bookmarks->styleSheet().contains(night.listBackgroundColor));
    EXPECT_TRUE(bookmarkRows->content()->styleSheet().contains(night.listTextColor));
    EXPECT_EQ(listsInPanel().size(), 3);

    // Made, they follow the marks and the theme from then on.
    reader->operBookMark(true);
    // The first page is showing and lost its bookmark earlier, so this call adds one: 1 + 1 = 2.
    // Had it removed one, the count would have dropped to 0.
    EXPECT_EQ(bookmarkRows->rowCount(), 2);
    reader->getConfigCoreService()->setStyleName(QStringLiteral("4"));
    reader->updateTheme();
    EXPECT_FALSE(bookmarks->styleSheet().contains(night.listBackgroundColor));
    // The hidden note list takes the theme as it shows.
    reader->toggle(QStringLiteral("note")).button->click();
    EXPECT_FALSE(notes->isHidden());
    EXPECT_FALSE(notes->styleSheet().contains(night.listBackgroundColor));
}

TEST_F(LeftPanelTest, AStoredClosedPanelFoldsAfterTheFirstPage)
{
    WindowOptions options;
    options.leftPanelOpen = false;
    const std::string book = Corpus::book("live-manual-en.epub");
    if (book.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(book, "113", options);
    // The page is awaited before the fold. A panel that has not begun to fold is not animating
    // either, so the next wait alone could end before the fold had started.
    ASSERT_TRUE(window.waitForPage());
    ASSERT_TRUE(OpenedWindow::waitFor([&] { return !window.reader->isLeftPanelAnimating(); }));
    EXPECT_TRUE(window.reader->leftPanel()->isHidden());
    // The fold lays the book out again at the window's width, some time after
    // the fold: a page ready at once may still be the narrow one.
    EXPECT_TRUE(OpenedWindow::waitFor([&] {
        // Both conditions must hold at the same moment. In a reader 1200 pixels wide, a layout for
        // 1195 passes, while one still made for 900 keeps the wait going.
        return window.reader->contentReady() &&
               std::abs(window.reader->getConfigCoreService()->getCurrentReadAreaConfig().width - window.reader->width()) <= 10;
    }));
}

TEST_F(LeftPanelTest, ThePanelStartsAtItsMinimumOrAtTheWidthTheReaderDraggedItTo)
{
    TempDir folder;
    std::string text;
    for (int i = 0; i < 30; ++i) text += "The river runs past the old mill and the willows lean over the water.\n\n";
    const std::string book = folder.write("river.txt", text);
    // The settings table, as the application makes it at its start.
    ConfigBaseService(ConfigCoreService::dataBaseName()).init();
    WindowOptions options;
    options.storedSettings = true;
    options.size = QSize(1200, 800);
    // The options are captured by reference, so the smaller size set near the end reaches the last
    // open. The check inside is an EXPECT because the lambda returns a value, and ASSERT macros
    // work only in functions returning void.
    auto open = [&] {
        auto window = std::make_unique<OpenedWindow>(book, "114", options);
        EXPECT_TRUE(window->waitForPage());
        return window;
    };

    // A first open: the frame's minimum, the pages the rest.
    auto window = open();
    ReaderWidget* reader = window->reader;
    auto* splitter = qobject_cast<QSplitter*>(reader->leftPanel()->parentWidget());
    ASSERT_NE(nullptr, splitter);
    const int handleWidth = splitter->handleWidth();
    EXPECT_EQ(300, reader->leftPanel()->width());
    // The handle takes its share of the window too: with a handle of 4 pixels the reader gets 1200
    // - 300 - 4 = 896. The layout of the pages must use that same width, as the next check
    // demands.
    EXPECT_EQ(1200 - 300 - handleWidth, reader->width());
    EXPECT_EQ(1200 - 300 - handleWidth, reader->getConfigCoreService()->getCurrentReadAreaConfig().width);

    // The reader drags the handle 120 pixels to the right.
    QSplitterHandle* handle = splitter->handle(1);
    ASSERT_TRUE(handle->isEnabled());
    // Held at its left edge.
    const QPoint grip(0, handle->height() / 2);
    // The count of ready pages is taken before the drag, so that the wait afterwards can tell the
    // new layout from the pages that were ready already.
    const int ready = window->pagesReady;
    // The handle moves under the pointer: the pointer's path is fixed on the screen.
    const QPoint screen = handle->mapToGlobal(grip);
    SyntheticInput::press(handle, grip, screen);
    SyntheticInput::move(handle, grip + QPoint(60, 0), screen + QPoint(60, 0));
    // The screen point is worked out from the one mapped before the drag. Mapping grip + 120
    // through a handle that has already moved by 60 would put the pointer at 180.
    SyntheticInput::move(handle, grip + QPoint(120, 0), screen + QPoint(120, 0));
    SyntheticInput::release(handle, grip + QPoint(120, 0));
    const int dragged = reader->leftPanel()->width();
    EXPECT_NEAR(420, dragged, 2);
    EXPECT_EQ(dragged, reader->getConfigCoreService()->getLeftPanelWidth());
    ASSERT_TRUE(window->waitForRelayout(ready));
    // The old window is destroyed before the next one is made. Assigning the result of open()
    // alone would build the new window first, and both would be alive at once. `reader`,
    // `splitter` and `handle` point into the old window, so from here on everything is reached
    // through `window`.
    window.reset();

    // Reopened, the panel has the dragged width.
    window = open();
    EXPECT_EQ(dragged, window->reader->leftPanel()->width());
    EXPECT_EQ(1200 - dragged - handleWidth, window->reader->width());

    // A wider window widens the pages; the panel keeps its width.
    const int relaid = window->pagesReady;
    window->dialog->resize(1400, 800);
    EXPECT_EQ(dragged, window->reader->leftPanel()->width());
    // The handle is not subtracted here but covered by the tolerance. With a panel of 420 and a
    // handle of 4 pixels, 980 is compared with 976, within the 5 allowed.
    EXPECT_NEAR(1400 - dragged, window->reader->width(), handleWidth + 1);
    EXPECT_TRUE(window->waitForRelayout(relaid));
    window.reset();

    // In a narrower window the frame's maximum, half the window, holds.
    options.size = QSize(760, 800);
    window = open();
    // Half of 760 is 380, less than the roughly 420 pixels the panel was dragged to, so the limit
    // wins over the stored width.
    EXPECT_EQ(380, window->reader->leftPanel()->width());
}

TEST_F(LeftPanelTest, ADragMovesThePanelsEdgeByThePointersPathWhereverTheHandleIsGripped)
{
    TempDir folder;
    const std::string book = folder.write("river.txt", "The river runs past the old mill.\n\n");
    WindowOptions options;
    options.size = QSize(1200, 800);
    OpenedWindow window(book, "115", options);
    ASSERT_TRUE(window.waitForPage());
    auto* splitter = qobject_cast<QSplitter*>(window.reader->leftPanel()->parentWidget());
    ASSERT_NE(nullptr, splitter);
    // Qt numbers a splitter's handles by the widget that follows them, and handle 0 is always
    // hidden. Handle 1 is thus the one between the first two widgets.
    QSplitterHandle* handle = splitter->handle(1);
    // Three pixels are the least that give three different grips: 0, 1 and 2. A width of 2 would
    // give 0, 1 and 1.
    ASSERT_GE(handle->width(), 3) << "a handle wide enough to grip off its edge";
    const int path = 60;
    for (int grip : {0, handle->width() / 2, handle->width() - 1}) {
        SCOPED_TRACE("gripped " + std::to_string(grip) + " px from the left edge");
        // Measured anew in each round, because the drags add up: three of 60 pixels widen the
        // panel by 180 in all. From 300 that makes 480, still below half of the window's 1200.
        const int before = window.reader->leftPanel()->width();
        const QPoint at(grip, handle->height() / 2);
        const QPoint screen = handle->mapToGlobal(at);
        SyntheticInput::press(handle, at, screen);
        SyntheticInput::move(handle, at + QPoint(path / 2, 0), screen + QPoint(path / 2, 0));
        SyntheticInput::move(handle, at + QPoint(path, 0), screen + QPoint(path, 0));
        SyntheticInput::release(handle, at + QPoint(path, 0));
        // The match is exact, whatever the grip. If the handle's left edge jumped to the pointer,
        // a handle 5 pixels wide gripped at 4 would move the panel by 64 instead of 60.
        EXPECT_EQ(before + path, window.reader->leftPanel()->width());
    }
}

TEST_F(LeftPanelTest, TheWindowBindsItsTwentyTwoShortcuts)
{
    const std::string book = Corpus::book("live-manual-en.epub");
    if (book.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(book, "113");
    ASSERT_TRUE(window.waitForWholeBook());
    QStringList keys;
    QList<bool> repeats;
    // Only shortcuts that are direct children of the reader are collected, in the order Qt keeps
    // its children, which is normally the order of creation. The comparison below is ordered too,
    // so binding the same keys in another sequence fails it.
    for (QShortcut* shortcut : window.reader->findChildren<QShortcut*>(QString(), Qt::FindDirectChildrenOnly)) {
        keys << shortcut->key().toString(QKeySequence::PortableText);
        repeats << shortcut->autoRepeat();
    }
    const QStringList expected = {"Ctrl+Shift+Right", "Ctrl+Shift+Left", "Ctrl+Left", "Ctrl+Right", "Ctrl+Up",
                                  "Ctrl+Down", "Right", "Left", "PgDown", "PgUp", "Down", "Up", "Ctrl+1", "Home",
                                  "Ctrl+=", "Ctrl+-", "Ctrl+S", "Ctrl+D", "Ctrl+L", "Ctrl+T", "Shift+Space", "Esc"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(repeats.count(true), 6);

    window.dialog->activateWindow();
    // activateWindow() depends on the window system, which may answer late or not at all. Setting
    // the active window in Qt directly lets the shortcuts fire for the key clicks below.
    QApplication::setActiveWindow(window.dialog);
    const long long first = window.shownStart();
    for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Right}) {
        const long long before = window.shownStart();
        QTest::keyClick(window.dialog, key);
        // Compared right after the key with no wait, so the turn must be complete when keyClick
        // returns. Each key starts from where the previous one left off, and Home then has three
        // turns to undo.
        EXPECT_GT(window.shownStart(), before) << key;
    }
    QTest::keyClick(window.dialog, Qt::Key_Home);
    EXPECT_EQ(window.shownStart(), first);
    // Leaves the first page again, so that Ctrl+1 has a turn to take back.
    QTest::keyClick(window.dialog, Qt::Key_Right);
    QTest::keyClick(window.dialog, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(window.shownStart(), first);

    // The size changes once per press, panel open or not.
    ConfigCoreService* config = window.reader->getConfigCoreService();
    const int size = config->getTextSize();
    QTest::keyClick(window.dialog, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(config->getTextSize(), size + 1);
    window.reader->showWordSettingPanel();
    QTest::keyClick(window.dialog, Qt::Key_Equal, Qt::ControlModifier);
    // With the panel open, the key must still count once. If the panel acted on it as well, the
    // size here would be three above the start instead of two.
    EXPECT_EQ(config->getTextSize(), size + 2);
}

// The arrow keys turn pages again once the search field is left: after a
// press on the page, after the search panel's close button, when a page is
// ready and after a theme switch, which also empties the field and gives it the new theme's colours.
// The keys typed after the first click into the field reach the field.
TEST_F(LeftPanelTest, TheArrowKeysTurnPagesOnceTheSearchFieldIsLeft)
{
    const std::string book = Corpus::book("live-manual-en.epub");
    if (book.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(book, "113");
    ASSERT_TRUE(window.waitForWholeBook());
    QApplication::setActiveWindow(window.dialog);
    ReaderWidget* reader = window.reader;
    SeachPanelService* search = reader->seachPanel();
    LineEdit* input = search->inputEdit();
    // Gives the widget that would receive a typed key: the one with the focus, or the window when
    // nothing has it. It is asked anew at each use, as the roads below move the focus.
    const auto keyTarget = [&]() -> QWidget* {
        return QApplication::focusWidget() ? QApplication::focusWidget() : window.dialog.data();
    };

    SyntheticInput::press(input, QPoint(20, 10));
    SyntheticInput::release(input, QPoint(20, 10));
    ASSERT_TRUE(search->panel() && search->panel()->isVisible()) << "the click opens the history";
    // The keys go to the focus widget and not straight to the field, so the text arriving there
    // shows that the click gave the field the focus.
    QTest::keyClicks(keyTarget(), QStringLiteral("mill"));
    EXPECT_EQ(input->text(), QStringLiteral("mill"));

    struct Road {
        const char* name;
        std::function<void()> leave;
    } roads[] = {
        {"a press on the page",
         [&] {
             const QPoint middle(reader->width() / 2, reader->height() / 2);
             SyntheticInput::press(reader, middle);
             SyntheticInput::release(reader, middle);
             EXPECT_TRUE(input->text().isEmpty()) << "the press empties the field";
         }},
        {"the panel's close button",
         [&] {
             search->showSearchResult();
             // Showing the results may move the focus, so it is put back into the field. That
             // leaves it to the close button to take the focus away.
             input->setFocus(Qt::MouseFocusReason);
             search->panel()->findChild<QPushButton*>(QStringLiteral("close"))->click();
         }},
        {"a page ready",
         [&] {
             const int ready = window.pagesReady;
             reader->wordSettingPanel()->textSize(QStringLiteral("add"));
             // A failed ASSERT returns only from this lambda. The loop then still sends the arrow
             // key and goes on to the next road.
             ASSERT_TRUE(window.waitForRelayout(ready));
         }},
        {"a theme switch",
         [&] {
             reader->updateSwitchTheme();
             EXPECT_TRUE(input->text().isEmpty()) << "the theme pass empties the field";
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        input->setFocus(Qt::MouseFocusReason);
        input->setText(QStringLiteral("x"));
        // Without the focus in the field at the start, the arrow key would turn the page even if
        // the road did nothing, and the round would prove nothing.
        ASSERT_EQ(QApplication::focusWidget(), input);
        road.leave();
        const long long before = window.shownStart();
        // In a focused field holding "x", this key would move the text cursor. The page turns only
        // if the road took the focus out of the field.
        QTest::keyClick(keyTarget(), Qt::Key_Right);
        EXPECT_GT(window.shownStart(), before);
    }

    // In the night theme the field is light on dark brown, not black.
    reader->getConfigCoreService()->setStyleName(QStringLiteral("5"));
    reader->updateTheme();
    EXPECT_TRUE(input->styleSheet().contains(QStringLiteral("color: #d5c2ba;"))) << input->styleSheet().toStdString();
    // The search in the style sheet is case sensitive, so the colour has to be written there with
    // the same capitals as here.
    EXPECT_TRUE(input->styleSheet().contains(QStringLiteral("background: #8B4513;")));
}

TEST_F(LeftPanelTest, OnlyTheActiveOfTwoWindowsActsOnAShortcut)
{
    const std::string book = Corpus::book("live-manual-en.epub");
    if (book.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow one(book, "113");
    OpenedWindow two(book, "114");
    ASSERT_TRUE(one.waitForWholeBook());
    ASSERT_TRUE(two.waitForWholeBook());
    two.dialog->activateWindow();
    QApplication::setActiveWindow(two.dialog);
    // Each window's size is read from its own reader. Had the two windows shared one setting, the
    // first would shrink along with the second and fail its check.
    const int sizeOne = one.reader->getConfigCoreService()->getTextSize();
    const int sizeTwo = two.reader->getConfigCoreService()->getTextSize();
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(one.reader->getConfigCoreService()->getTextSize(), sizeOne);
    EXPECT_EQ(two.reader->getConfigCoreService()->getTextSize(), sizeTwo - 1);
}

TEST_F(LeftPanelTest, AWindowWithoutAThemeHasNoPanelsAndCallsOnThemDoNothing)
{
    const std::string book = Corpus::book("live-manual-en.epub");
    if (book.empty()) GTEST_SKIP() << "corpus missing";
    WindowOptions options;
    options.style = QStringLiteral("no such theme");
    options.leftPanelOpen = false;
    OpenedWindow window(book, "113", options);
    // Only the events already queued are handled; unlike the other tests, this one does not wait
    // for a page.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.reader->catalogPanel(), nullptr);
    // This search covers the whole tree below the reader and not only its direct children, so no
    // nested widget may have bound a key either.
    EXPECT_TRUE(window.reader->findChildren<QShortcut*>().isEmpty());
    // Nothing is checked after these three calls. They pass by returning, although the panels they
    // would work on were never made.
    window.reader->runSeach(QStringLiteral("Debian"));
    window.reader->makeNote();
    window.reader->makeBookMarkList();
}

namespace {

// The shelf's font items of one user, read on the window's work pool.
class ShelfFonts : public UserFontFiles {
public:
    // Records who was asked for and on which thread, then returns three fonts. The entries are
    // made with new and kept nowhere here, so they are left to whoever receives the list.
    QList<FileEntity*> loadUserFonts(const QString& userId) override
    {
        askedFor = userId;
        readOnUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        QList<FileEntity*> fonts;
        for (const char* name : {"One", "Two", "Three"}) {
            auto* font = new FileEntity();
            font->bookName = name;
            font->bookPath = QStringLiteral("fonts/") + name + ".ttf";
            fonts.append(font);
        }
        return fonts;
    }
    QString libraryFolder() const override { return QStringLiteral("/nowhere"); }
    QString askedFor;
    // Starts as true, so the test's check for false also fails when the fonts were never asked
    // for.
    bool readOnUiThread = true;
};

}  // namespace

TEST_F(LeftPanelTest, TheFontLoaderHandsTheUsersFontsToThePanel)
{
    const std::string book = Corpus::book("live-manual-en.epub");
    if (book.empty()) GTEST_SKIP() << "corpus missing";
    // Declared before the window, which holds a pointer to it, and so still alive while the window
    // closes.
    ShelfFonts shelf;
    WindowOptions options;
    options.fonts = &shelf;
    OpenedWindow window(book, "113", options);
    ASSERT_TRUE(window.waitForPage());
    TypeFacePanelService* panel = window.reader->typeFacePanel();
    // Waiting for the fonts also puts the next two reads in order. The shelf's fields are written
    // on another thread without a lock, and they are set before the list is handed back.
    ASSERT_TRUE(OpenedWindow::waitFor([&] { return panel->userFonts().size() == 3; }));
    EXPECT_EQ(shelf.askedFor, QStringLiteral("7"));
    EXPECT_FALSE(shelf.readOnUiThread);
    window.reader->showTypeFaceSettingPanel();
    // The table puts two fonts in a row, so three fonts need two rows. The third has index 2 and
    // lands in row 2 / 2 = 1, column 2 % 2 = 0. The cell beside it was never filled, and
    // QTableWidget returns null for it.
    EXPECT_EQ(panel->userTable()->rowCount(), 2);
    EXPECT_EQ(panel->userTable()->item(1, 0)->text(), QStringLiteral("Three"));
    EXPECT_EQ(panel->userTable()->item(1, 1), nullptr);
}
