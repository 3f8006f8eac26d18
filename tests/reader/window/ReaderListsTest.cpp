// The left panel's lists and the catalog, each on its own over a recorded window.
#include "tests/reader/window/MockReaderHandler.h"

#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LabelWidget.h"
#include "app/foundation/widget/TextEdit.h"
#include "app/foundation/widget/Widget.h"
#include "core/foundation/model/Catalog.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/stress/TextStress.h"
#include "reader/window/BookMarkUIService.h"
#include "reader/window/BookNoteUIService.h"
#include "reader/window/CatalogUIService.h"
#include "reader/window/CatalogWidget.h"
#include "tests/support/qt/SyntheticInput.h"
#include "tests/support/qt/TestDatabase.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLayout>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <memory>
#include <vector>

using ::testing::_;
using ::testing::Return;

namespace {

// Marks with their laid-out views, as the store hands them out.
struct Marks {
    // The three vectors run in step, in the order of add(), and only `records` and `views` own
    // anything. Since members are destroyed in reverse order, the views go before the marks they
    // were built on.
    std::vector<std::unique_ptr<Stress>> records;
    std::vector<std::unique_ptr<TextStress>> views;
    std::vector<TextStress*> list;

    // A mark gets the span `number` to `number + 3`, so 100000 ends at 100003. The returned
    // pointer is borrowed and stays good while later marks are added, because growing the vector
    // moves the owners and not the marks.
    Stress* add(long long number, const std::string& content, const std::string& comment = std::string(),
                int type = 3)
    {
        auto stress = std::make_unique<Stress>();
        stress->setTextStart(number);
        stress->setTextEnd(number + 3);
        stress->stressType = type;
        stress->content = content;
        stress->commentcontent = comment;
        // The view takes the raw pointer while `stress` still owns the mark. Moving the owner into
        // `records` below leaves the mark at the same address, so the order of these steps does no
        // harm.
        views.push_back(std::make_unique<TextStress>(stress.get()));
        list.push_back(views.back().get());
        records.push_back(std::move(stress));
        return records.back().get();
    }
    // A linear search by the number of each view's mark; null when none has it. Tests use it as
    // the handler's answer to getTextStress, so a text edited through a view is seen in `records`
    // too.
    TextStress* view(long long number)
    {
        for (auto& v : views) {
            if (v->getStress()->getNumber() == number) return v.get();
        }
        return nullptr;
    }
};

// sendEvent delivers at once and does not take the event over, so the event can live on the stack
// and a test may check the result on the next line.
void doubleClick(QWidget* widget)
{
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// No release follows, so whatever a test sees after this call was done on the press alone.
void press(QWidget* widget, Qt::MouseButton button)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A list declared in a test body is destroyed before these members, so the handler, the frame and
// the marks it was given outlive it.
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
    // Built again from the same marks, the list must still hold two rows, not four.
    list.makeBookMarkList(marks.list, handler.getCurrentPageStyle());
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.row(100000)->text(), QStringLiteral("first line"));
    const int twoRows = list.content()->height();
    // Every row shows whole: margins, rows and the space between them.
    EXPECT_EQ(twoRows, 2 * 10 + 2 * 70 + 10);

    Stress* added = marks.add(300000, "new mark");
    list.insertBookMark(added);
    EXPECT_EQ(list.rowCount(), 3);
    // One more row of 70 and one more gap of 10: the height goes from 170 to 250.
    EXPECT_EQ(list.content()->height(), twoRows + 80);
    QCoreApplication::processEvents();
    auto* layout = list.content()->layout();
    EXPECT_EQ(layout->itemAt(0)->widget(), list.row(300000)) << "a new bookmark goes on top";

    list.deleteBookMark(300000);
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.content()->height(), twoRows);
    // No row has the number 999; such a delete changes nothing.
    list.deleteBookMark(999);
    EXPECT_EQ(list.rowCount(), 2);
}

TEST_F(ListTest, BookmarkRowsArePlainTextAndPicturesComeOnlyFromTheBook)
{
    BookMarkUIService list(&handler);
    list.init(&frame);
    // The mark's comment field tells the rows apart: with "2" the content is taken as the path of
    // a picture, otherwise it is the text to show.
    marks.add(100000, "<b>x</b>");
    marks.add(200000, "images/cover.png", "2");
    marks.add(300000, "../../etc/passwd", "2");
    marks.add(400000, "archive:/tmp/x.png", "2");
    QPixmap picture(140, 35);
    picture.fill(Qt::red);
    // Once a call is expected on a mocked method, a call with other arguments fails the test. The
    // two paths that are not entries of the book must therefore be turned down before the handler
    // is asked.
    EXPECT_CALL(handler, getImage(QString("images/cover.png"))).WillOnce(Return(new QPixmap(picture)));
    list.makeBookMarkList(marks.list, handler.getCurrentPageStyle());
    EXPECT_EQ(list.row(100000)->textFormat(), Qt::PlainText);
    EXPECT_EQ(list.row(100000)->text(), QStringLiteral("<b>x</b>"));
    // The picture is 35 high and the row shows it at 70, so it is scaled up to the height of a
    // row.
    EXPECT_EQ(list.row(200000)->pixmap(Qt::ReturnByValue).height(), 70);
    EXPECT_TRUE(list.row(300000)->pixmap(Qt::ReturnByValue).isNull());

    // A name counts as an entry only when it is relative and stays inside the archive. "a/../../b"
    // shows that a parent step is refused in the middle of a path as well as at its start, and
    // "archive:a.png" that a prefix with a colon is refused.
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
    // A mock returns null for a pointer unless told otherwise, so the lookup by number is answered
    // from the fixture's marks.
    ON_CALL(handler, getTextStress(_)).WillByDefault([this](long long n) { return marks.view(n); });

    doubleClick(list.row(200000));
    EXPECT_TRUE(list.editor().panel->isHidden()) << "a bookmark of data type 2 is not editable";

    doubleClick(list.row(100000));
    ASSERT_FALSE(list.editor().panel->isHidden());
    EXPECT_EQ(list.editor().text->toPlainText(), QStringLiteral("old"));
    list.editor().text->setPlainText(QStringLiteral("  new text \n"));
    // Expecting this very pointer shows that the edit changes the existing mark in place and saves
    // it, rather than a copy.
    EXPECT_CALL(handler, saveStress(mark)).Times(1);
    list.editor().ok->click();
    EXPECT_EQ(mark->content, "new text");
    EXPECT_EQ(list.row(100000)->text(), QStringLiteral("new text"));
    EXPECT_TRUE(list.editor().panel->isHidden());

    doubleClick(list.row(100000));
    list.editor().text->setPlainText(QStringLiteral("ignored"));
    // The newest matching expectation wins, so from here on any save fails the test, while the one
    // above stays fulfilled.
    EXPECT_CALL(handler, saveStress(_)).Times(0);
    list.editor().cancel->click();
    EXPECT_EQ(mark->content, "new text");

    // Two presses but one jump: the left button opens the bookmark's page, the right one must not.
    EXPECT_CALL(handler, entryPageByNumber(100000)).Times(1);
    press(list.row(100000), Qt::LeftButton);
    press(list.row(100000), Qt::RightButton);
}

TEST_F(ListTest, NoteListRowsHeightsEditsAndDeletes)
{
    BookNoteUIService list(&handler, QStringLiteral("WenQuanYi Micro Hei"));
    list.init(&frame);
    marks.add(100000, "<b>x</b>", "a note");
    marks.add(200000, "plain", "");
    list.makeNoteList(marks.list, handler.getCurrentPageStyle());
    list.makeNoteList(marks.list, handler.getCurrentPageStyle());
    ASSERT_EQ(list.rowCount(), 2);
    // 20 for the margins and 145 for each note, 310 for two; the delete at the end brings it to
    // 165.
    EXPECT_EQ(list.contentHeight(), 20 + 145 * 2);
    EXPECT_EQ(list.content()->height(), 20 + 145 * 2);
    EXPECT_EQ(list.quoteLabel(100000)->text(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(list.quoteLabel(100000)->textFormat(), Qt::PlainText);
    // A mark without a note shows a prompt in its place, in a smaller font of 13 pixels.
    EXPECT_EQ(list.noteLabel(200000)->text(), QStringLiteral("双击添加笔记"));
    EXPECT_EQ(list.noteLabel(200000)->font().pixelSize(), 13);

    ON_CALL(handler, getTextStress(_)).WillByDefault([this](long long n) { return marks.view(n); });
    doubleClick(list.noteLabel(200000));
    ASSERT_FALSE(list.editor().panel->isHidden());
    // Unlike the bookmark editor, this one keeps leading and trailing blanks, so the stored text
    // must equal the typed one.
    list.editor().text->setPlainText(QStringLiteral("  kept as typed "));
    EXPECT_CALL(handler, saveStress(_)).Times(1);
    list.editor().ok->click();
    EXPECT_EQ(marks.records[1]->commentcontent, "  kept as typed ");

    // A mark saved again keeps one row, on top.
    marks.records[0]->commentcontent = "changed";
    list.insertBookNote(marks.records[0].get());
    EXPECT_EQ(list.rowCount(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.content()->layout()->itemAt(0)->widget(), list.row(100000));
    EXPECT_EQ(list.noteLabel(100000)->text(), QStringLiteral("changed"));

    EXPECT_CALL(handler, deleteStress(200000)).Times(1);
    EXPECT_CALL(handler, repaint()).Times(1);
    // value(0) gives null for an empty menu instead of reading out of range, which lets the next
    // line fail cleanly.
    QAction* remove = list.row(200000)->getMenu()->actions().value(0);
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.contentHeight(), 20 + 145);
    // The row is already gone, so a second delete by the same number must not reach the handler
    // again.
    EXPECT_CALL(handler, deleteStress(_)).Times(0);
    list.deleteBookNote(200000);
}

TEST_F(ListTest, NoteTextIsElidedAtThreeFrameWidthsLess150)
{
    BookNoteUIService list(&handler, QStringLiteral("WenQuanYi Micro Hei"));
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(15);
    const QString longText(400, QLatin1Char('m'));
    const QString shortText = QStringLiteral("short");
    // For a frame 300 wide the limit is 3 * 300 - 150 = 750 pixels. The ellipsis counts towards
    // it, and a text that fits comes back unchanged.
    const QString elided = list.geteElidedText(font, longText, 3 * 300 - 150);
    EXPECT_TRUE(elided.endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(elided), 750);
    EXPECT_EQ(list.geteElidedText(font, shortText, 750), shortText);
}

namespace {

// root - a(0,0) [a1(1,1), a2(1,1)] - b(2,0) - c(3,3)
struct CatalogTree {
    // The root is held by value and each entry is owned by its parent's `children`, so the
    // pointers add() returns live as long as the tree.
    Catalog root;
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
    // One call with false is allowed for the whole test, so the repeated makeCatalog must not fill
    // the tree again. Calls with true need an expectation of their own, or they would fail as
    // unexpected.
    EXPECT_CALL(handler, setUserSelectedCatalog(false)).Times(1);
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
    emit widget->itemClicked(second, 0);

    // Shared second index: the report selects the first item made for it.
    catalog.makeCatalogSelectd(a2);
    EXPECT_EQ(widget->currentItem(), widget->topLevelItem(0)->child(0));
    catalog.makeCatalogSelectd(b);
    EXPECT_EQ(widget->currentItem(), widget->topLevelItem(0)) << "second index 0 belongs to the first item";
    // No entry has the second index 7. An unknown index and a null entry both leave the selection
    // where it was.
    Catalog none;
    none.order = 7;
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
    // The two calls are the move down to "b" and the move back up to "a". The step blocked at the
    // last entry makes none, nor does anything later in the test, setCurrentItem included.
    EXPECT_CALL(handler, entryPageByCatalog(_)).Times(2);
    catalog.catalogDown();
    EXPECT_EQ(widget->currentItem(), widget->topLevelItem(1)) << "collapsed: the next top-level entry";
    catalog.catalogDown();
    EXPECT_EQ(widget->currentItem(), widget->topLevelItem(1)) << "the last visible item stays";
    catalog.catalogUp();
    EXPECT_TRUE(widget->topLevelItem(0)->isExpanded()) << "entering a chapter with sections opens it";

    catalog.catalogExpand();
    // "b" has no children, so the collapse has nothing to close and must not fall back on the open
    // "a".
    widget->setCurrentItem(widget->topLevelItem(1));
    catalog.catalogCollapse();
    EXPECT_TRUE(widget->topLevelItem(0)->isExpanded()) << "an entry without children changes nothing";

    // These two calls leave the tree open but do not touch the flag of the header. The first
    // double click therefore expands again, and only the second collapses.
    catalog.catalogCollapseAll();
    catalog.catalogExpandAll();
    catalog.doubleClick(QString(), 0, nullptr, nullptr);
    EXPECT_TRUE(widget->topLevelItem(0)->isExpanded()) << "the header's flag is its own: it still expands";
    catalog.doubleClick(QString(), 0, nullptr, nullptr);
    EXPECT_FALSE(widget->topLevelItem(0)->isExpanded());
}
