// The left panel's lists and the catalog, each on its own over a recorded window.
#include "tests/reader/window/MockReaderHandler.h"

#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/theme/ThemeService.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LabelWidget.h"
#include "app/foundation/widget/TextEdit.h"
#include "core/foundation/model/Catalog.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/stress/TextStress.h"
#include "reader/window/lists/BookMarkUIService.h"
#include "reader/window/lists/BookNoteUIService.h"
#include "reader/window/lists/CatalogUIService.h"
#include "reader/window/lists/CatalogWidget.h"
#include "reader/window/lists/NoteListModel.h"
#include "reader/window/lists/NoteRowDelegate.h"
#include "tests/support/qt/SyntheticInput.h"
#include "tests/support/qt/TestDatabase.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLayout>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

#include <memory>
#include <vector>

using ::testing::_;
using ::testing::Return;

namespace {

// Marks with their laid-out views, as the store hands them out.
struct Marks {
    // Owns the marks. Each sits on the heap, so a pointer returned by add() stays good when a
    // vector grows or the unique_ptr is moved.
    std::vector<std::unique_ptr<Stress>> records;
    // Declared after the records and so destroyed before them, since each view holds a raw pointer
    // to its mark.
    std::vector<std::unique_ptr<TextStress>> views;
    // Borrowed pointers in the order the lists are built from. A test may reorder this vector
    // without touching the two that own the objects.
    std::vector<TextStress*> list;

    // Makes a mark whose range starts at the number and ends three further on, appends it last in
    // all three vectors and returns it still owned by this struct.
    Stress* add(long long number, const std::string& content, const std::string& comment = std::string(),
                int type = 3)
    {
        auto stress = std::make_unique<Stress>();
        stress->setTextStart(number);
        stress->setTextEnd(number + 3);
        stress->stressType = type;
        stress->content = content;
        stress->commentcontent = comment;
        // The view takes the raw pointer while the local still owns the mark. The later move hands
        // over ownership and leaves the object where it is, so the pointer holds.
        views.push_back(std::make_unique<TextStress>(stress.get()));
        list.push_back(views.back().get());
        records.push_back(std::move(stress));
        return records.back().get();
    }
    // Linear search by the mark's number. An unknown number gives null, which is how the tests
    // play a mark that the window does not hold.
    TextStress* view(long long number)
    {
        for (auto& v : views) {
            if (v->getStress()->getNumber() == number) return v.get();
        }
        return nullptr;
    }
};

// Sends the double-click alone, with no press before it, so it cannot add to the page jumps that a
// press is expected to cause. Delivery is synchronous: the effects can be checked on return.
void doubleClick(QWidget* widget)
{
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void press(QWidget* widget, Qt::MouseButton button)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The database is declared first, so it is built before the handler and the frame and outlives
// them. A list made inside a test body is a local and goes before all of these.
class ListTest : public ::testing::Test {
protected:
    ListTest() { frame.resize(300, 600); }
    TestDatabase database;
    NiceHandler handler;
    QWidget frame;
    Marks marks;
};

}  // namespace

TEST_F(ListTest, BookmarksBuildOnceInsertOnTopAndDeleteOneRow)
{
    BookMarkUIService list(&handler);
    list.init(&frame);
    marks.add(100000, "first line");
    marks.add(200000, "second line", "1");
    list.makeBookMarkList(marks.list, handler.getCurrentPageStyle());
    // The same marks again: the second build must leave two rows, not four.
    list.makeBookMarkList(marks.list, handler.getCurrentPageStyle());
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.row(100000)->text(), QStringLiteral("first line"));
    // Kept as the base for the later heights: 20 for the margins, 140 for the rows and 10 for the
    // gap make 170.
    const int twoRows = list.content()->height();
    // Every row shows whole: margins, rows and the space between them.
    EXPECT_EQ(twoRows, 2 * 10 + 2 * 70 + 10);

    Stress* added = marks.add(300000, "new mark");
    list.insertBookMark(added);
    EXPECT_EQ(list.rowCount(), 3);
    // One more row costs its own 70 pixels and one gap of 10, so 170 becomes 250.
    EXPECT_EQ(list.content()->height(), twoRows + 80);
    // Pending events are handled before the order in the layout is read.
    QCoreApplication::processEvents();
    auto* layout = list.content()->layout();
    EXPECT_EQ(layout->itemAt(0)->widget(), list.row(300000)) << "a new bookmark goes on top";

    list.deleteBookMark(300000);
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.content()->height(), twoRows);
    // No row has this number, so the call must leave the count alone.
    list.deleteBookMark(999);
    EXPECT_EQ(list.rowCount(), 2);
}

TEST_F(ListTest, BookmarkRowsArePlainTextAndPicturesComeOnlyFromTheBook)
{
    BookMarkUIService list(&handler);
    list.init(&frame);
    marks.add(100000, "<b>x</b>");
    marks.add(200000, "images/cover.png", "2");
    marks.add(300000, "../../etc/passwd", "2");
    marks.add(400000, "archive:/tmp/x.png", "2");
    QPixmap picture(140, 35);
    picture.fill(Qt::red);
    // With this expectation set, a getImage call for another path fails the test, even on a nice
    // mock. So the paths of rows 300000 and 400000 must be turned down before the handler is
    // asked.
    EXPECT_CALL(handler, getImage(QString("images/cover.png"))).WillOnce(Return(new QPixmap(picture)));
    list.makeBookMarkList(marks.list, handler.getCurrentPageStyle());
    EXPECT_EQ(list.row(100000)->textFormat(), Qt::PlainText);
    EXPECT_EQ(list.row(100000)->text(), QStringLiteral("<b>x</b>"));
    // The source picture is 35 pixels high and comes back at 70, the row height, so it was scaled
    // up by two.
    EXPECT_EQ(list.row(200000)->pixmap(Qt::ReturnByValue).height(), 70);
    EXPECT_TRUE(list.row(300000)->pixmap(Qt::ReturnByValue).isNull());

    // An entry name is a relative path inside the book. A leading slash, a parent step even in the
    // middle of the path, a scheme or drive prefix with a colon, and an empty name are all
    // refused.
    struct Case {
        const char* path;
        bool entry;
    } cases[] = {{"images/a.png", true}, {"OEBPS/images/a.jpg", true}, {"/etc/passwd", false},
                 {"../a.png", false},     {"a/../../b", false},        {"archive:a.png", false},
                 {"http://x/a.png", false}, {"C:\\a.png", false},       {"", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(BookMarkUIService::isArchiveEntryName(c.path), c.entry) << c.path;
    }
}

TEST_F(ListTest, BookmarkEditorStoresTrimmedTextAndCancelStoresNothing)
{
    BookMarkUIService list(&handler);
    list.init(&frame);
    Stress* mark = marks.add(100000, "old");
    Stress* fixed = marks.add(200000, "server");
    fixed->dataType = 2;
    list.makeBookMarkList(marks.list, handler.getCurrentPageStyle());
    // Lets the handler turn a row's number into the view of its mark, as the editor needs when it
    // opens.
    ON_CALL(handler, getTextStress(_)).WillByDefault([this](long long n) { return marks.view(n); });

    doubleClick(list.row(200000));
    // Both outcomes count as not opened, because the editor is made at the first edit and is
    // merely hidden afterwards.
    EXPECT_TRUE(!list.editor() || list.editor()->panel->isHidden()) << "a bookmark of data type 2 is not editable";

    doubleClick(list.row(100000));
    ASSERT_TRUE(list.editor());
    ASSERT_FALSE(list.editor()->panel->isHidden());
    // Made at the first edit, in the current theme.
    EXPECT_TRUE(list.editor()->text->styleSheet().contains(handler.getCurrentPageStyle()->selectedBackgroundColor));
    EXPECT_EQ(list.editor()->text->toPlainText(), QStringLiteral("old"));
    // The outer spaces and the newline must go while the space between the words stays, so "new
    // text" is what gets stored and shown.
    list.editor()->text->setPlainText(QStringLiteral("  new text \n"));
    EXPECT_CALL(handler, saveStress(mark)).Times(1);
    list.editor()->ok->click();
    EXPECT_EQ(mark->content, "new text");
    EXPECT_EQ(list.row(100000)->text(), QStringLiteral("new text"));
    EXPECT_TRUE(list.editor()->panel->isHidden());

    doubleClick(list.row(100000));
    list.editor()->text->setPlainText(QStringLiteral("ignored"));
    // The newest matching expectation wins in gmock, so from here any save fails the test,
    // although the earlier one for this mark was met.
    EXPECT_CALL(handler, saveStress(_)).Times(0);
    list.editor()->cancel->click();
    EXPECT_EQ(mark->content, "new text");

    // Exactly one jump for two presses: the left one makes it, and a jump from the right one would
    // exceed the count.
    EXPECT_CALL(handler, entryPageByNumber(100000)).Times(1);
    press(list.row(100000), Qt::LeftButton);
    press(list.row(100000), Qt::RightButton);
}

namespace {

// The note list over a shown frame, its view filling the frame.
class NoteListTest : public ListTest {
protected:
    // The base class is built first, so the handler already exists when the list takes its
    // address.
    NoteListTest() : list(&handler, QStringLiteral("WenQuanYi Micro Hei"))
    {
        list.init(&frame)->setGeometry(frame.rect());
        // The frame has to be shown because the tests ask for the menu's visibility, for row
        // positions and for painted pixels.
        frame.show();
        ON_CALL(handler, getTextStress(_)).WillByDefault([this](long long n) { return marks.view(n); });
    }
    QListView* view() { return list.view(); }
    QWidget* viewport() { return list.view()->viewport(); }
    // The row's place in the viewport, scrolled into sight first.
    QRect rowRect(int row)
    {
        const QModelIndex index = view()->model()->index(row, 0);
        // visualRect answers in viewport coordinates, which shift with the scroll position. A
        // rectangle taken earlier is stale once another row has been scrolled to.
        view()->scrollTo(index);
        return view()->visualRect(index);
    }
    // Reads through the model's roles, so no scrolling or painting is involved.
    qint64 numberAt(int row) { return list.rows().index(row).data(NoteListModel::NumberRole).toLongLong(); }
    QString text(int row, int role) { return list.rows().index(row).data(role).toString(); }
    void openMenu(QPoint at)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport()->mapToGlobal(at));
        QApplication::sendEvent(viewport(), &event);
    }
    void openMenu(int row) { openMenu(rowRect(row).center()); }
    QColor pixel(QPoint at) { return view()->grab().toImage().pixelColor(viewport()->mapTo(view(), at)); }

    // A member of the derived fixture, so it is destroyed before the handler, the frame and the
    // marks it refers to.
    BookNoteUIService list;
};

}  // namespace

TEST_F(NoteListTest, RowsShowTheMarksOnceNewOnTopAndTheMenuDeletesTheRowsMark)
{
    marks.add(100000, "<b>x</b>", "a note");
    marks.add(200000, "plain", "");
    list.makeNoteList(marks.list, handler.getCurrentPageStyle());
    list.makeNoteList(marks.list, handler.getCurrentPageStyle());
    ASSERT_EQ(list.rows().rowCount(), 2);
    EXPECT_EQ(text(0, NoteListModel::QuoteRole), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(text(0, NoteListModel::NoteRole), QStringLiteral("a note"));
    // An empty note is shown as an invitation to add one, and the invitation role tells the two
    // apart.
    EXPECT_EQ(text(1, NoteListModel::NoteRole), QStringLiteral("双击添加笔记"));
    EXPECT_TRUE(list.rows().index(1).data(NoteListModel::InvitationRole).toBool());
    EXPECT_EQ(list.rowDelegate()->noteFont(true).pixelSize(), 13);
    EXPECT_EQ(list.rowDelegate()->noteFont(false).pixelSize(), 15);
    // Whole rows of 145 pixels under a margin of 10.
    EXPECT_EQ(rowRect(0), QRect(0, 0, viewport()->width(), 145));
    EXPECT_EQ(rowRect(1).top(), 145);
    EXPECT_EQ(viewport()->geometry().top(), 10);
    EXPECT_EQ(view()->height() - viewport()->geometry().bottom() - 1, 10);

    // A mark saved again keeps one row, on top, with its new note.
    marks.records[1]->commentcontent = "changed";
    list.insertBookNote(marks.records[1].get());
    ASSERT_EQ(list.rows().rowCount(), 2);
    EXPECT_EQ(numberAt(0), 200000);
    EXPECT_EQ(text(0, NoteListModel::NoteRole), QStringLiteral("changed"));

    // A press goes to the row's mark; the right button does not.
    EXPECT_CALL(handler, entryPageByNumber(100000)).Times(1);
    EXPECT_CALL(handler, entryPageByNumber(200000)).Times(0);
    // Saving put 200000 on top, so row 1 is now mark 100000. The right press then lands on row 0,
    // where a jump would break the expectation of zero.
    SyntheticInput::press(viewport(), rowRect(1).center());
    SyntheticInput::press(viewport(), rowRect(0).center(), Qt::RightButton);

    openMenu(0);
    ASSERT_TRUE(list.menu()->isVisible());
    ASSERT_EQ(list.menu()->actions().size(), 1);
    QAction* remove = list.menu()->actions().first();
    EXPECT_EQ(remove->text(), QStringLiteral("删除"));
    EXPECT_CALL(handler, deleteStress(200000)).Times(1);
    // Deleting through the menu must also ask the window to repaint, once.
    EXPECT_CALL(handler, repaint()).Times(1);
    remove->trigger();
    // Triggering the action from code does not close the menu. It is hidden by hand so that the
    // later visibility checks tell something.
    list.menu()->hide();
    ASSERT_EQ(list.rows().rowCount(), 1);
    EXPECT_EQ(numberAt(0), 100000);
    EXPECT_EQ(rowRect(0).top(), 0) << "the rows below move up";
    // Nothing without a row, and nothing on the empty space below the rows.
    EXPECT_CALL(handler, deleteStress(_)).Times(0);
    list.deleteBookNote(200000);
    openMenu(QPoint(5, 400));
    EXPECT_FALSE(list.menu()->isVisible());
    // A jump to the remaining mark 100000 here would be its second and exceed the count set above.
    SyntheticInput::press(viewport(), QPoint(5, 400));

    // Empty: no rows, nothing to scroll, nothing a click reaches.
    list.makeNoteList({}, handler.getCurrentPageStyle());
    EXPECT_EQ(list.rows().rowCount(), 0);
    EXPECT_EQ(view()->verticalScrollBar()->maximum(), 0);
    openMenu(QPoint(5, 5));
    EXPECT_FALSE(list.menu()->isVisible());
    SyntheticInput::doubleClick(viewport(), QPoint(5, 100));
    EXPECT_EQ(list.editor(), nullptr);
}

TEST_F(NoteListTest, TheEditorOpensOverTheNoteFollowsItsRowAndGoesWithIt)
{
    marks.add(100000, "first", "");
    Stress* second = marks.add(200000, "second", "old note");
    list.makeNoteList(marks.list, handler.getCurrentPageStyle());

    // Only the note part of a row edits, and only a mark the window holds.
    SyntheticInput::doubleClick(viewport(), rowRect(1).topLeft() + QPoint(20, 30));
    EXPECT_EQ(list.editor(), nullptr) << "the marked text is no note";
    // Not added to the marks, so the handler's lookup gives null for it although the list shows a
    // row.
    Stress gone;
    gone.setTextStart(900000);
    list.insertBookNote(&gone);
    SyntheticInput::doubleClick(viewport(), rowRect(0).topLeft() + QPoint(20, 100));
    EXPECT_EQ(list.editor(), nullptr) << "a mark the window no longer holds";
    // Takes the extra row off the top again, which puts mark 200000 back at row 1 for the steps
    // below.
    list.deleteBookNote(900000);

    SyntheticInput::doubleClick(viewport(), rowRect(1).topLeft() + QPoint(20, 100));
    ASSERT_NE(list.editor(), nullptr);
    EXPECT_FALSE(list.editor()->panel->isHidden());
    EXPECT_EQ(list.editor()->text->toPlainText(), QStringLiteral("old note"));
    EXPECT_EQ(list.editor()->panel->geometry(), NoteRowDelegate::editorRect(rowRect(1)));
    // Row 1 starts at 145 and its note part 70 lower, at 215. That is why a click 30 into a row
    // misses the note and one 100 into it hits.
    EXPECT_EQ(list.editor()->panel->geometry().top(), 145 + 70);

    // A new mark on top moves the edited row, and its editor with it.
    marks.add(300000, "third", "");
    // add() appends at the end, while a new mark belongs on top. Rotating by one turns 100000,
    // 200000, 300000 into 300000, 100000, 200000, so the edited row goes from 1 to 2.
    std::rotate(marks.list.begin(), marks.list.end() - 1, marks.list.end());
    list.makeNoteList(marks.list, handler.getCurrentPageStyle());
    QCoreApplication::processEvents();
    ASSERT_NE(list.editor(), nullptr);
    EXPECT_EQ(list.editor()->panel->geometry(), NoteRowDelegate::editorRect(rowRect(2)));

    // Stored as typed, not trimmed.
    list.editor()->text->setPlainText(QStringLiteral("  kept as typed "));
    EXPECT_CALL(handler, saveStress(second)).Times(1);
    list.editor()->ok->click();
    EXPECT_EQ(second->commentcontent, "  kept as typed ");
    EXPECT_EQ(text(2, NoteListModel::NoteRole), QStringLiteral("  kept as typed "));
    // This editor is dropped when it closes, unlike the bookmark editor, which stays and is
    // hidden.
    EXPECT_EQ(list.editor(), nullptr);

    // An edit of a row that goes ends with it, whichever way the row goes.
    const std::function<void()> removals[] = {
        [&] { list.deleteBookNote(200000); },
        [&] { list.makeNoteList({marks.view(100000)}, handler.getCurrentPageStyle()); },
        [&] {
            // All three marks stay listed, but in reverse order. A changed order resets the model
            // instead of moving rows, and that ends the edit too.
            std::vector<TextStress*> reversed(marks.list.rbegin(), marks.list.rend());
            list.makeNoteList(reversed, handler.getCurrentPageStyle());
        },
    };
    for (const auto& removal : removals) {
        // Every round starts from the same list, where row 2 is mark 200000, the one that each
        // removal affects.
        list.makeNoteList(marks.list, handler.getCurrentPageStyle());
        SyntheticInput::doubleClick(viewport(), rowRect(2).topLeft() + QPoint(20, 100));
        ASSERT_NE(list.editor(), nullptr);
        removal();
        EXPECT_EQ(list.editor(), nullptr);
        // The editor pointer is cleared at once, but its widgets wait for a deferred delete. That
        // event is sent here explicitly because no event loop runs to deliver it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(view()->findChildren<TextEdit*>().isEmpty()) << "the editor's widgets went";
    }
}

TEST_F(NoteListTest, AThousandMarksListWithTheirTextsAndRowsReachTheirOwnMarks)
{
    for (int i = 0; i < 1000; ++i) {
        // Row r holds number 100000 * (r + 1), and odd rows alone have a note. The checks below
        // rely on both.
        marks.add(100000LL * (i + 1), "passage " + std::to_string(i), i % 2 ? "note " + std::to_string(i) : "");
    }
    list.makeNoteList(marks.list, handler.getCurrentPageStyle());
    ASSERT_EQ(list.rows().rowCount(), 1000);
    for (int row : {0, 1, 500, 998, 999}) {
        EXPECT_EQ(numberAt(row), 100000LL * (row + 1));
        EXPECT_EQ(text(row, NoteListModel::QuoteRole), QString("passage %1").arg(row));
        EXPECT_EQ(text(row, NoteListModel::NoteRole), row % 2 ? QString("note %1").arg(row) : "双击添加笔记");
    }
    // Every row can be scrolled to whole; a wheel step moves three lines of text.
    QScrollBar* bar = view()->verticalScrollBar();
    // The bar counts pixels, not rows: with a viewport 580 high the maximum is 145000 - 580 =
    // 144420.
    EXPECT_EQ(bar->maximum(), 1000 * 145 - viewport()->height());
    const int before = bar->value();
    // An angle delta of -120 is one notch towards the user, and the pixel delta is left empty, so
    // the view has to work out the distance itself.
    QWheelEvent wheel(QPointF(5, 5), viewport()->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &wheel);
    // Three lines of 20 pixels each, 60 in all.
    EXPECT_EQ(bar->value() - before, 3 * 20);

    EXPECT_CALL(handler, entryPageByNumber(100000LL * 1000)).Times(1);
    SyntheticInput::press(viewport(), rowRect(999).center());
    EXPECT_CALL(handler, entryPageByNumber(100000LL * 501)).Times(1);
    SyntheticInput::press(viewport(), rowRect(500).center());

    EXPECT_CALL(handler, deleteStress(100000LL * 501)).Times(1);
    openMenu(500);
    list.menu()->actions().first()->trigger();
    list.menu()->hide();
    EXPECT_EQ(list.rows().rowCount(), 999);
    // Row 500 held 100000 * 501. With it gone the next mark moves up, so the same row now answers
    // with 502.
    EXPECT_EQ(numberAt(500), 100000LL * 502);

    SyntheticInput::doubleClick(viewport(), rowRect(700).topLeft() + QPoint(20, 100));
    ASSERT_NE(list.editor(), nullptr);
    // After the deletion row 700 shows the mark made with i = 701, which is odd and therefore has
    // a note. An editor opened by the old position would show the wrong mark.
    EXPECT_EQ(list.editor()->text->toPlainText(), QStringLiteral("note 701"));
}

TEST_F(NoteListTest, RowsAreDrawnInTheThemesColoursAndTheHoveredRowInItsHoverColours)
{
    marks.add(100000, "first", "");
    marks.add(200000, "second", "a note");
    list.makeNoteList(marks.list, handler.getCurrentPageStyle());
    // Near the right edge and the top of the row, away from the short texts, so the pixel shows
    // bare background.
    const QPoint inRow0(viewport()->width() - 5, 5);
    const QPoint inRow1 = inRow0 + QPoint(0, 145);
    for (const char* theme : {"1", "2", "3", "4", "5"}) {
        PageStyle* style = ThemeService::getPageStyleMap()->value(theme);
        ASSERT_NE(style, nullptr);
        list.updateTheme(style);
        SyntheticInput::hoverMove(viewport(), QPoint(5, 150));
        EXPECT_EQ(pixel(inRow0), QColor(style->listBackgroundColor)) << theme;
        EXPECT_EQ(pixel(inRow1), QColor(style->listLabelBackgroundColor)) << theme;
        // The line under a note: the list line, or the frame colour under the mouse.
        EXPECT_EQ(pixel(QPoint(50, 144)), QColor(style->noteEditBorderColor)) << theme;
        // The line is the last pixel row of its list row: 144 in row 0, and 145 + 144 = 289 in row
        // 1.
        EXPECT_EQ(pixel(QPoint(50, 289)), QColor(style->frameColor)) << theme;
    }
    // The row under an open editor keeps the plain look.
    SyntheticInput::doubleClick(viewport(), QPoint(20, 145 + 100));
    ASSERT_NE(list.editor(), nullptr);
    SyntheticInput::hoverMove(viewport(), QPoint(5, 150));
    // Theme 5 is the last one the loop applied. The pixel is 5 lines into the row, above the
    // editor that starts at 70, so it shows the row's own background.
    EXPECT_EQ(pixel(inRow1), QColor(ThemeService::getPageStyleMap()->value("5")->listBackgroundColor));
}

TEST(NoteListModelTest, ABuildKeepsTheRowsThatStayAndInsertsAndRemovesOnlyTheRest)
{
    struct Case {
        std::vector<qint64> before;
        std::vector<qint64> after;
        // Differs from the new list when that has duplicates: 1, 1, 2, 2 shows as 1, 2, the first
        // of each being kept.
        std::vector<qint64> shown;
        // Counts signals, not rows, so neighbours go in as one block. From 1, 2, 3, 4 to 5, 6, 1,
        // 4, 7 there are two inserts, 5 with 6 and then 7, and one removal, 2 with 3.
        int inserts;
        int removals;
        // Set where the rows that stay change their order, as when 1, 2, 3 becomes 3, 2, 1.
        // Inserts and removals are then not signalled at all.
        bool reset;
    } cases[] = {
        {{1, 2, 3}, {4, 1, 2, 3}, {4, 1, 2, 3}, 1, 0, false},
        {{1, 2, 3}, {1, 3}, {1, 3}, 0, 1, false},
        {{1, 2, 3, 4}, {5, 6, 1, 4, 7}, {5, 6, 1, 4, 7}, 2, 1, false},
        {{}, {1, 2}, {1, 2}, 1, 0, false},
        {{1, 2}, {}, {}, 0, 1, false},
        {{1, 2}, {1, 1, 2, 2}, {1, 2}, 0, 0, false},
        {{1, 2, 3}, {3, 2, 1}, {3, 2, 1}, 0, 0, true},
    };
    // Equal numbers give equal rows, so a row that stays has no changed content and must not raise
    // dataChanged.
    auto rows = [](const std::vector<qint64>& numbers) {
        std::vector<NoteListModel::Row> made;
        for (qint64 n : numbers) made.push_back({n, QString::number(n), QString(), true});
        return made;
    };
    for (const Case& c : cases) {
        NoteListModel model;
        model.setRows(rows(c.before));
        // The spies are attached after the first build, so they count what the second one does.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setRows(rows(c.after));
        std::vector<qint64> shown;
        for (int i = 0; i < model.rowCount(); ++i) {
            shown.push_back(model.index(i).data(NoteListModel::NumberRole).toLongLong());
        }
        EXPECT_EQ(shown, c.shown) << ::testing::PrintToString(c.after);
        EXPECT_EQ(inserted.size(), c.inserts) << ::testing::PrintToString(c.after);
        EXPECT_EQ(removed.size(), c.removals) << ::testing::PrintToString(c.after);
        EXPECT_EQ(reset.size(), c.reset ? 1 : 0) << ::testing::PrintToString(c.after);
        EXPECT_EQ(changed.size(), 0) << "unchanged rows are not drawn again";
    }

    // A changed note redraws its row alone.
    NoteListModel model;
    model.setRows(rows({1, 2, 3}));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    auto edited = rows({1, 2, 3});
    // The number stays the same, so this is the same row with new content, not a removal and an
    // insert.
    edited[1].note = QStringLiteral("new");
    model.setRows(edited);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(model.index(1).data(NoteListModel::NoteRole).toString(), QStringLiteral("new"));
}

TEST(NoteRowDelegateTest, TheMarkedTextIsElidedAtThreeListWidthsLess150)
{
    NoteRowDelegate delegate(QStringLiteral("WenQuanYi Micro Hei"));
    const QFont font = delegate.noteFont(false);
    const QString longText(400, QLatin1Char('m'));
    const QString shortText = QStringLiteral("short");
    // At a list width of 300 the limit is 3 * 300 - 150 = 750 pixels, far less than 400 letters
    // need.
    const QString elided = delegate.shownQuote(longText, 300);
    EXPECT_TRUE(elided.endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(elided), 3 * 300 - 150);
    EXPECT_EQ(elided, NoteRowDelegate::geteElidedText(font, longText, 750));
    EXPECT_EQ(delegate.shownQuote(shortText, 300), shortText);
}

namespace {

// root - a(0,0) [a1(1,1), a2(1,1)] - b(2,0) - c(3,3)
struct CatalogTree {
    Catalog root;
    // The parent owns the new entry through a unique_ptr, so the returned pointer stays good when
    // more children are added.
    Catalog* add(Catalog* parent, int index, int order, const char* title)
    {
        auto entry = std::make_unique<Catalog>();
        entry->index = index;
        entry->order = order;
        entry->title = title;
        entry->link = title;
        parent->children.push_back(std::move(entry));
        return parent->children.back().get();
    }
};

}  // namespace

TEST_F(ListTest, CatalogFillsOnceAndSharedIndexesGoToTheFirstEntry)
{
    CatalogTree tree;
    Catalog* a = tree.add(&tree.root, 0, 0, "a");
    Catalog* a1 = tree.add(a, 1, 1, "a1");
    Catalog* a2 = tree.add(a, 1, 1, "a2");
    Catalog* b = tree.add(&tree.root, 2, 0, "b <i>");
    tree.add(&tree.root, 3, 3, "c");
    CatalogUIService catalog(&handler);
    catalog.init(&frame);
    // Once for the whole test although the catalog is made twice, so the second call must not go
    // through the build again.
    EXPECT_CALL(handler, setUserSelectedCatalog(false)).Times(1);
    // Without this, a call with true would match no expectation and fail the test.
    EXPECT_CALL(handler, setUserSelectedCatalog(true)).Times(::testing::AnyNumber());
    catalog.makeCatalog(&tree.root, handler.getCurrentPageStyle());
    catalog.makeCatalog(&tree.root, handler.getCurrentPageStyle());
    CatalogWidget* widget = catalog.tree();
    ASSERT_EQ(widget->topLevelItemCount(), 3);
    EXPECT_EQ(widget->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(widget->topLevelItem(1)->text(0), QStringLiteral("b <i>"));

    // A click on the second of two entries sharing a running index goes to the first.
    QTreeWidgetItem* second = widget->topLevelItem(0)->child(1);
    EXPECT_CALL(handler, entryPageByCatalog(a1)).Times(1);
    EXPECT_CALL(handler, entryPageByCatalog(a2)).Times(0);
    // Emitting the signal stands in for a mouse click. Entries a1 and a2 share index 1, so the
    // jump must go to a1.
    emit widget->itemClicked(second, 0);

    // Shared second index: the report selects the first item made for it.
    catalog.makeCatalogSelectd(a2);
    // Both entries have order 1, and the item of a1 was made first.
    EXPECT_EQ(widget->currentItem(), widget->topLevelItem(0)->child(0));
    catalog.makeCatalogSelectd(b);
    EXPECT_EQ(widget->currentItem(), widget->topLevelItem(0)) << "second index 0 belongs to the first item";
    Catalog none;
    none.order = 7;
    // No item was made for order 7, so neither this call nor the null one may move the selection.
    catalog.makeCatalogSelectd(&none);
    catalog.makeCatalogSelectd(nullptr);
    EXPECT_EQ(widget->currentItem(), widget->topLevelItem(0));
}

TEST_F(ListTest, CatalogNavigationAndHeaderToggle)
{
    CatalogTree tree;
    Catalog* a = tree.add(&tree.root, 0, 0, "a");
    tree.add(a, 1, 1, "a1");
    tree.add(&tree.root, 2, 2, "b");
    CatalogUIService catalog(&handler);
    catalog.init(&frame);
    catalog.makeCatalog(&tree.root, handler.getCurrentPageStyle());
    CatalogWidget* widget = catalog.tree();

    catalog.catalogExpand();
    catalog.catalogDown();
    EXPECT_EQ(widget->currentItem(), nullptr) << "no current item: nothing moves";

    widget->setCurrentItem(widget->topLevelItem(0));
    // Two jumps for the three moves below: down to b, no jump when already at the end, and up
    // again to a.
    EXPECT_CALL(handler, entryPageByCatalog(_)).Times(2);
    catalog.catalogDown();
    EXPECT_EQ(widget->currentItem(), widget->topLevelItem(1)) << "collapsed: the next top-level entry";
    catalog.catalogDown();
    EXPECT_EQ(widget->currentItem(), widget->topLevelItem(1)) << "the last visible item stays";
    catalog.catalogUp();
    EXPECT_TRUE(widget->topLevelItem(0)->isExpanded()) << "entering a chapter with sections opens it";

    catalog.catalogExpand();
    // Entry b has no children, so collapsing at it must leave the open chapter a as it is.
    widget->setCurrentItem(widget->topLevelItem(1));
    catalog.catalogCollapse();
    EXPECT_TRUE(widget->topLevelItem(0)->isExpanded()) << "an entry without children changes nothing";

    catalog.catalogCollapseAll();
    catalog.catalogExpandAll();
    // The tree is already fully open, yet the first double-click expands again because the toggle
    // does not follow the two calls above. The second one collapses.
    catalog.doubleClick(QString(), 0, nullptr, nullptr);
    EXPECT_TRUE(widget->topLevelItem(0)->isExpanded()) << "the header's flag is its own: it still expands";
    catalog.doubleClick(QString(), 0, nullptr, nullptr);
    EXPECT_FALSE(widget->topLevelItem(0)->isExpanded());
}
