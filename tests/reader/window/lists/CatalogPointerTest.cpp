// A turn into another chapter selects its entry in the catalog list, which
// scrolls to it; after a scroll the toolkit looks for the row under the
// pointer, asking the window system where the pointer is (a round trip to the
// X server). The asks are counted at QCursor::pos (the program exports this
// definition, so the toolkit's calls reach it first).
#include "tests/reader/window/MockReaderHandler.h"

#include "core/foundation/model/Catalog.h"
#include "reader/window/lists/CatalogUIService.h"
#include "reader/window/lists/CatalogWidget.h"
#include "tests/support/qt/TestDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QScrollBar>

#include <dlfcn.h>

#include <atomic>
#include <memory>
#include <string>

namespace {

std::atomic<int> pointerAsks{0};

}  // namespace

QPoint QCursor::pos()
{
    using Pos = QPoint (*)();
    static const auto real = reinterpret_cast<Pos>(dlsym(RTLD_NEXT, "_ZN7QCursor3posEv"));
    ++pointerAsks;
    return real();
}

namespace {

// A list of chapters far longer than the panel shows.
struct LongCatalog {
    Catalog root;
    LongCatalog()
    {
        for (int i = 0; i < 200; ++i) {
            auto entry = std::make_unique<Catalog>();
            entry->index = entry->order = i;
            entry->title = "Chapter " + std::to_string(i);
            root.children.push_back(std::move(entry));
        }
    }
};

class CatalogPointerTest : public ::testing::Test {
protected:
    CatalogPointerTest()
    {
        catalog.init(&frame)->resize(300, 400);
        catalog.makeCatalog(&book.root, handler.getCurrentPageStyle());
        frame.resize(300, 400);
        frame.show();
        QCoreApplication::processEvents();
    }
    CatalogWidget* tree() const { return catalog.tree(); }

    TestDatabase database;
    NiceHandler handler;
    QWidget frame;
    LongCatalog book;
    CatalogUIService catalog{&handler};
};

}  // namespace

TEST_F(CatalogPointerTest, AnEntrySelectedWithThePointerElsewhereScrollsIntoViewWithoutAskingWhereThePointerIs)
{
    ASSERT_FALSE(tree()->viewport()->underMouse());
    for (int chapter : {150, 20, 199}) {
        const int scrolledFrom = tree()->verticalScrollBar()->value();
        const int asksBefore = pointerAsks;
        catalog.makeCatalogSelectd(book.root.children[static_cast<std::size_t>(chapter)].get());
        EXPECT_EQ(pointerAsks - asksBefore, 0) << "chapter " << chapter;
        // Its paint, which asks once: the toolkit's tree looks for a branch
        // mark under the pointer whenever it paints.
        QCoreApplication::processEvents();
        QTreeWidgetItem* item = tree()->currentItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(0), QString::fromStdString("Chapter " + std::to_string(chapter)));
        EXPECT_NE(tree()->verticalScrollBar()->value(), scrolledFrom) << "chapter " << chapter;
        EXPECT_TRUE(tree()->viewport()->rect().contains(tree()->visualItemRect(item))) << "chapter " << chapter;
    }
}
