// The catalog's rows drawn from layouts made once, against the toolkit's drawing of them.
#include "tests/reader/window/MockReaderHandler.h"

#include "app/foundation/theme/ThemeService.h"
#include "core/foundation/model/Catalog.h"
#include "reader/window/lists/CatalogRowDelegate.h"
#include "reader/window/lists/CatalogUIService.h"
#include "reader/window/lists/CatalogWidget.h"
#include "tests/support/qt/TestDatabase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHoverEvent>
#include <QImage>
#include <QStyledItemDelegate>

#include <memory>

namespace {

// Latin and CJK titles, short and too long for the panel, a nested level.
struct CatalogTitles {
    Catalog root;
    CatalogTitles()
    {
        Catalog* first = add(&root, "Chapter 1 Introduction");
        add(first, "1.1 A section whose title is far too long to fit the catalog panel's width");
        Catalog* second = add(&root, "第二章 总论");
        add(add(second, "第一节 背景"), "一、这是一个非常非常长的中文标题，它在目录面板里放不下，需要省略");
        add(&root, "An Appendix With A Very Long Title That The Panel Elides At Its End");
    }
    Catalog* add(Catalog* parent, const char* title)
    {
        auto entry = std::make_unique<Catalog>();
        entry->index = entry->order = count++;
        entry->title = title;
        parent->children.push_back(std::move(entry));
        return parent->children.back().get();
    }
    int count = 0;
};

class CatalogRowsTest : public ::testing::Test {
protected:
    CatalogRowsTest()
    {
        panel = catalog.init(&frame);
        panel->resize(300, 400);
        catalog.makeCatalog(&book.root, handler.getCurrentPageStyle());
        tree()->expandAll();
        frame.resize(300, 400);
        frame.show();
    }
    CatalogWidget* tree() const { return catalog.tree(); }
    QImage rows() const { return tree()->viewport()->grab().toImage(); }
    void hover(int row)
    {
        // Rows are 30 pixels high.
        const QPoint at(150, 15 + 30 * row);
        QHoverEvent event(QEvent::HoverMove, at, QPoint(-1, -1));
        QApplication::sendEvent(tree()->viewport(), &event);
    }

    TestDatabase database;
    NiceHandler handler;
    QWidget frame;
    CatalogTitles book;
    CatalogUIService catalog{&handler};
    QWidget* panel = nullptr;
};

}  // namespace

TEST_F(CatalogRowsTest, RowsLookAsTheToolkitDrawsThemInEveryThemeAndState)
{
    struct Case {
        const char* theme;
        int current;  // row made current (selected), -1 for none
        int hovered;  // row under the pointer, -1 for none
    };
    const Case cases[] = {{"1", -1, -1}, {"2", 0, 3}, {"3", 1, 2}, {"4", 4, 1}, {"5", 3, 0}, {"5", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("theme ") + c.theme + " current " + std::to_string(c.current) + " hovered "
                     + std::to_string(c.hovered));
        catalog.updateTheme(ThemeService::getPageStyleMap()->value(QString::fromLatin1(c.theme)));
        tree()->setCurrentItem(nullptr);
        tree()->clearSelection();
        if (c.current >= 0) {
            QTreeWidgetItem* item = tree()->topLevelItem(0);
            for (int i = 0; i < c.current; ++i) item = tree()->itemBelow(item);
            tree()->setCurrentItem(item);
        }
        hover(c.hovered >= 0 ? c.hovered : 40);
        QCoreApplication::processEvents();

        CatalogRowDelegate* own = catalog.rowDrawing();
        const QImage drawn = rows();
        QStyledItemDelegate toolkit;
        tree()->setItemDelegate(&toolkit);
        const QImage expected = rows();
        tree()->setItemDelegate(own);
        EXPECT_GT(own->layoutsMade(), 0) << "the rows were drawn by the delegate";
        ASSERT_EQ(drawn.size(), expected.size());
        EXPECT_TRUE(drawn == expected) << "rows differ from the toolkit's drawing";
    }
}

TEST_F(CatalogRowsTest, ARowsTextIsLaidOutOnceAcrossRepaints)
{
    CatalogRowDelegate* own = catalog.rowDrawing();
    rows();
    const int first = own->layoutsMade();
    // The three long titles are elided: their whole text is laid out once, to
    // find it too wide, and the elided text once.
    EXPECT_EQ(first, 6 + 3) << "one layout for each shown row, a second for each elided one";
    rows();
    hover(1);
    rows();
    tree()->setCurrentItem(tree()->topLevelItem(0));
    rows();
    EXPECT_EQ(own->layoutsMade(), first) << "repaints, hover and selection lay nothing out again";
    panel->resize(260, 400);
    QCoreApplication::processEvents();
    rows();
    EXPECT_GT(own->layoutsMade(), first) << "a narrower list lays its rows out for the new width";
}

// The rows that show are drawn aside before the list's paint on screen, which
// then finds each laid out; rows below the list's bottom are left for later.
TEST_F(CatalogRowsTest, RowsDrawnAsideLeaveTheListsPaintNothingToLayOut)
{
    CatalogRowDelegate* own = catalog.rowDrawing();
    // Three rows show, the second elided; none was painted yet.
    panel->resize(300, 90 + 10);
    ASSERT_EQ(own->layoutsMade(), 0);
    catalog.drawShownRowsAside();
    const int aside = own->layoutsMade();
    EXPECT_EQ(aside, 3 + 1) << "one layout for each shown row, a second for the elided one";
    rows();
    EXPECT_EQ(own->layoutsMade(), aside) << "the paint found every shown row laid out";
}
