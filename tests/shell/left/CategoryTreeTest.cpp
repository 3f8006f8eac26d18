#include "app/foundation/widget/Widget.h"
#include "library/cache/FileUIService.h"
#include "library/job/CategoryCacheEdit.h"
#include "library/db/BookDatabase.h"
#include "tests/shell/left/LeftPanelFixture.h"
#include "tests/support/qt/SyntheticInput.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

// The tree of the signed-in panel, filled from categories the stand-in knows
// too, so the category and move jobs run against it.
class CategoryTreeTest : public LeftPanelFixture {
protected:
    int defaultId = 0;

    void SetUp() override {
        LeftPanelFixture::SetUp();
        defaultId = static_cast<int>(server->defaultCategory(user.uid));
        cacheCategory(defaultId, -1, QStringLiteral("默认分类"));
        // Presses and drops aim at item rectangles, which need a tree that is shown and has room
        // for its rows.
        splitter.resize(300, 700);
        splitter.show();
    }

    // A category on the server and in the caches (not yet in the tree).
    int category(const QString& name, int parentId = -1) {
        // The server hands out the id and the caches take the same one; otherwise a later edit,
        // delete or move would name a category the server does not know.
        const int id = static_cast<int>(server->createCategory(user.uid, name.toStdString(), parentId));
        cacheCategory(id, parentId, name);
        return id;
    }
    // A book on the server and in the caches, its category's group closed by an add tile.
    FileEntity* book(const QString& name, int categoryId) {
        standin::BookSeed seed;
        seed.categoryId = categoryId;
        seed.bookName = name.toStdString();
        const int id = static_cast<int>(server->createBook(user.uid, seed));
        FileEntity* entity = cacheBook(id, name, categoryId);
        CategoryCacheEdit::ensureItemGroup(categoryId);
        return entity;
    }
    void fill() {
        panel->toLoginUI();
        // Children of a collapsed item have no visible rectangle, so centreOf() could not aim at
        // them.
        tree()->expandAll();
    }
    QTreeWidgetItem* item(const QString& name) const {
        const QList<QTreeWidgetItem*> found = tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        // Null when the name is not in the tree. With duplicates it gives the first match, so
        // cases that create a duplicate name use itemOf() instead.
        return found.value(0);
    }
    QStringList topNames() const {
        QStringList names;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i) names.append(tree()->topLevelItem(i)->text(0));
        return names;
    }
    QTreeWidgetItem* itemOf(int id) const {
        // An item's type() holds its category id, and the iterator also visits nested items.
        for (QTreeWidgetItemIterator it(tree()); *it; ++it)
            if ((*it)->type() == id) return *it;
        return nullptr;
    }
    QPoint centreOf(QTreeWidgetItem* target) const { return tree()->visualItemRect(target).center(); }
    // A point of the viewport below every item.
    QPoint blank() const { return QPoint(10, tree()->viewport()->height() - 5); }

    // Runs a right press at the point and returns the texts of the menu it
    // opened ("-" for a separator), choosing the action named when given.
    QStringList rightPress(QPoint at, const QString& choose = QString()) {
        QStringList texts;
        // The timer dies with this call when no menu opened.
        QObject context;
        // Queued before the press because the menu runs its own event loop inside it: the timer
        // fires in that loop, reads the menu and closes it, which lets the press return with texts
        // filled.
        QTimer::singleShot(0, &context, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
                if (action->objectName() == choose) chosen = action;
            }
            // Closing ends the menu's loop, but the menu's code has not returned yet, so the
            // chosen action still exists when it is triggered on the next line.
            menu->close();
            if (chosen != nullptr) chosen->trigger();
        });
        SyntheticInput::press(tree()->viewport(), at, Qt::RightButton);
        return texts;
    }
    // Types the name into the open editor and presses Return.
    void commit(const QString& name) {
        editor()->setText(name);
        QTest::keyClick(editor(), Qt::Key_Return);
    }
    bool waitForCall(const QString& name, int calls = 1) {
        // Calls are counted from the start of the case, so waiting for a second shelf call means
        // passing 2, not 1 again.
        return waitFor([&] { return count(name) >= calls; });
    }
    // A drag that enters over the item and drops there (the drop goes to
    // the widget that accepted the drag's entry).
    void drop(QTreeWidgetItem* target, QMimeData* data) {
        QDragEnterEvent enter(centreOf(target), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree()->viewport(), &enter);
        QDropEvent event(centreOf(target), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree()->viewport(), &event);
    }
    static QMimeData* tileDrag(int bookId) {
        // The book id travels as a property of the mime data, not as a format. The caller keeps
        // ownership, since the drag events do not delete their data.
        auto* data = new QMimeData;
        data->setProperty("bookId", bookId);
        return data;
    }
    // The add tile appears as -10, so a category holding one book reads as {book id, -10}.
    QList<int> group(int categoryId) const { return ids(FileUIService::FileEBookCategoryGroupMap->value(categoryId)); }
    int storedCategoryOf(int bookId) {
        // Reads the database rather than the caches, to show whether a move reached the stored
        // row; -100 means the book has no row.
        const Owned<FileEntity> stored{rows(userId)};
        for (const FileEntity* row : stored.items)
            if (row->bookId == bookId) return row->categoryId;
        return -100;
    }
};

TEST_F(CategoryTreeTest, FillShowsThreeLevelsWithoutTheStoredDefaultCollapsed) {
    const int novels = category(QStringLiteral("小说"));
    const int foreign = category(QStringLiteral("外国"), novels);
    const int russian = category(QStringLiteral("俄国"), foreign);
    // A fourth level below 小说, 外国 and 俄国: the tree stops at three, so this one is expected to be
    // missing.
    category(QStringLiteral("十九世纪"), russian);
    // A second one of that name; the stored default stays the server's own.
    category(QStringLiteral("默认分类"));
    // Two categories now share the name, and the id decides which one is left out of the tree.
    Category::SystemDefaultCategoryId = defaultId;
    category(QStringLiteral("诗"));

    panel->toLoginUI();
    EXPECT_EQ(topNames(), (QStringList{"小说", "默认分类", "诗"}));
    EXPECT_EQ(tree()->topLevelItem(0)->toolTip(0), QStringLiteral("右键或双击可修改分类,"));
    // This is the namesake, not the stored default, so the hint against changing it follows from
    // the name.
    EXPECT_EQ(tree()->topLevelItem(1)->toolTip(0), QStringLiteral("默认分类不能修改"));
    EXPECT_EQ(item("外国")->toolTip(0), QString());
    EXPECT_EQ(item("外国")->type(), foreign);
    EXPECT_EQ(item("俄国")->parent(), item("外国"));
    EXPECT_EQ(item("十九世纪"), nullptr);
    EXPECT_EQ(item("俄国")->font(0).pixelSize(), 14);
    EXPECT_FALSE(item("小说")->isExpanded());
    EXPECT_FALSE(item("外国")->isExpanded());

    // The expand strip opens and closes everything.
    emit part<Widget>("expandStrip")->doubleClick(QString(), 0, nullptr, nullptr);
    EXPECT_TRUE(item("外国")->isExpanded());
    emit part<Widget>("expandStrip")->doubleClick(QString(), 0, nullptr, nullptr);
    EXPECT_FALSE(item("小说")->isExpanded());

    // Without a top level in the caches the tree stays as it is.
    DataService::clearCategory();
    panel->initCategoryUI();
    EXPECT_EQ(tree()->topLevelItemCount(), 3);
    panel->clearCategoryUI();
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
}

TEST_F(CategoryTreeTest, PressingACategoryShowsItsBooksAndClearsTheEntries) {
    const int novels = category(QStringLiteral("小说"));
    category(QStringLiteral("外国"), novels);
    panel->toLoginUI();
    panel->setRecentReadSelected(true);
    // -1 stands for no category being current, unlike the -2 of an unsaved new one.
    EXPECT_EQ(panel->getCurrentCategoryId(), -1);

    SyntheticInput::press(tree()->viewport(), centreOf(item("小说")));
    EXPECT_EQ(panel->getCurrentCategoryId(), novels);
    EXPECT_TRUE(item("小说")->isExpanded());
    EXPECT_FALSE(panel->recentReadISSelected());
    EXPECT_FALSE(highlighted("recentEntry"));
    // Asserted rather than expected because the next line indexes the first call.
    ASSERT_EQ(count("showUserFileShelf"), 1);
    EXPECT_EQ(hub.callsOf("showUserFileShelf")[0].arguments[0].toInt(), novels);
}

TEST_F(CategoryTreeTest, ContextMenusAndTheGuest) {
    category(QStringLiteral("小说"));
    fill();
    EXPECT_EQ(rightPress(blank()), QStringList{QStringLiteral("添加分类")});
    EXPECT_EQ(rightPress(centreOf(item("小说"))), (QStringList{"添加分类", "修改分类", "-", "删除分类"}));
    // The pressed category does not stay current once its menu closes, so the next press on blank
    // space offers the top-level menu again.
    EXPECT_EQ(tree()->currentItem(), nullptr);
    EXPECT_EQ(rightPress(blank()), QStringList{QStringLiteral("添加分类")});

    signOut();
    // A guest gets a message instead of a menu, so the list stays empty. The plain press below
    // adds the second message.
    EXPECT_EQ(rightPress(centreOf(item("小说"))), QStringList());
    SyntheticInput::press(tree()->viewport(), blank());
    EXPECT_EQ(messages(), (QStringList{"请您先登录!!", "请您先登录!!"}));
}

TEST_F(CategoryTreeTest, AddingCommitsOnceAndShowsTheNewCategory) {
    category(QStringLiteral("小说"));
    fill();
    // "add" is the action's object name, not its visible text.
    rightPress(blank(), QStringLiteral("add"));
    ASSERT_TRUE(editor()->isVisible());
    // The placeholder being edited counts as category -2 until the server has given it an id.
    EXPECT_EQ(panel->getCurrentCategoryId(), -2);
    commit(QStringLiteral("历史"));
    ASSERT_TRUE(waitForCall("showUserFileShelf"));

    // Return commits and the editor then closes; the closing must not send a second request.
    EXPECT_EQ(requests("/api/category/v1/add"), 1);
    QTreeWidgetItem* added = item("历史");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(tree()->currentItem(), added);
    EXPECT_EQ(panel->getCurrentCategoryId(), added->type());
    EXPECT_EQ(hub.callsOf("showUserFileShelf")[0].arguments[0].toInt(), added->type());
    // A new category starts with a group holding just the add tile, and that tile must carry the
    // new id so that files added through it land there.
    EXPECT_EQ(group(added->type()), QList<int>{-10});
    EXPECT_EQ(FileUIService::FileEBookCategoryGroupMap->value(added->type())->last()->categoryId, added->type());
    EXPECT_FALSE(editor()->isVisible());
    EXPECT_EQ(topNames(), (QStringList{"小说", "历史"}));

    // A child, then a grandchild of it: three levels are allowed.
    rightPress(centreOf(item("历史")), QStringLiteral("add"));
    commit(QStringLiteral("近代"));
    ASSERT_TRUE(waitForCall("showUserFileShelf", 2));
    // The new child has to be visible before it can be pressed.
    tree()->expandAll();
    rightPress(centreOf(item("近代")), QStringLiteral("add"));
    commit(QStringLiteral("民国"));
    ASSERT_TRUE(waitForCall("showUserFileShelf", 3));
    EXPECT_EQ(item("民国")->parent(), item("近代"));
    EXPECT_EQ(CategoryUIService::CategoryMap->value(item("民国")->type())->parentId, item("近代")->type());
}

TEST_F(CategoryTreeTest, AddRefusalsEmptyNamesAndFailures) {
    const int novels = category(QStringLiteral("小说"));
    const int foreign = category(QStringLiteral("外国"), novels);
    category(QStringLiteral("俄国"), foreign);
    category(QStringLiteral("默认分类"));
    fill();

    panel->categoryAddUI(item("默认分类"));
    // 俄国 is already at the third level, so a child of it would be on the fourth.
    panel->categoryAddUI(item("俄国"));
    EXPECT_EQ(messages(), (QStringList{"默认分类不能建子分类!!", "分类最多创建三级!!"}));
    EXPECT_FALSE(editor()->isVisible());

    // An empty name takes the placeholder away again.
    panel->categoryAddUI(item("外国"));
    // The saved child 俄国 plus the placeholder.
    ASSERT_EQ(item("外国")->childCount(), 2);
    commit(QString());
    EXPECT_EQ(item("外国")->childCount(), 1);
    EXPECT_FALSE(editor()->isVisible());

    // While the placeholder is current, no further add starts.
    panel->categoryTopAddUI();
    editor()->setText(QStringLiteral("待定"));
    panel->categoryTopAddUI();
    panel->categoryAddUI(tree()->currentItem());
    // The first two messages are the refusals above; both ways of adding are turned down while a
    // placeholder is open.
    EXPECT_EQ(messages().mid(2), (QStringList{"当前分类还没有保存成功!!", "当前分类还没有保存成功!!"}));

    server->scriptFault("/api/category/v1/add", standin::Fault::status(1001, "分类名太长"));
    commit(QStringLiteral("待定"));
    // Two refusals, two warnings about the open placeholder and this failure make five.
    ASSERT_TRUE(waitFor([&] { return messages().size() == 5; }));
    EXPECT_EQ(messages().last(), QStringLiteral("分类添加失败   分类名太长"));
    EXPECT_EQ(item("待定"), nullptr);
    // The placeholder must stop being current, or the next add would be refused as still unsaved.
    EXPECT_NE(panel->getCurrentCategoryId(), -2);

    // A reply without the saved record fails the same way, and the next add runs.
    reply("/api/category/v1/add", "");
    panel->categoryTopAddUI();
    commit(QStringLiteral("再试"));
    ASSERT_TRUE(waitFor([&] { return messages().size() == 6; }));
    EXPECT_TRUE(messages().last().startsWith(QStringLiteral("分类添加失败   ")));
    EXPECT_EQ(item("再试"), nullptr);

    server->clearFaults();
    panel->categoryTopAddUI();
    commit(QStringLiteral("再试"));
    ASSERT_TRUE(waitForCall("showUserFileShelf"));
    EXPECT_NE(item("再试"), nullptr);
}

TEST_F(CategoryTreeTest, RenamingChecksSiblingsAndUndoesAFailure) {
    const int novels = category(QStringLiteral("小说"));
    category(QStringLiteral("诗"));
    const int foreign = category(QStringLiteral("外国"), novels);
    category(QStringLiteral("古典"), novels);
    fill();

    // The same name sends nothing; a sibling's name is refused.
    panel->categoryModify(item("外国"), 0);
    EXPECT_EQ(editor()->text(), QStringLiteral("外国"));
    commit(QStringLiteral("外国"));
    panel->categoryModify(item("外国"), 0);
    commit(QStringLiteral("古典"));
    // One message for two commits: the unchanged name closes quietly, while the sibling's name is
    // refused.
    EXPECT_EQ(messages(), QStringList{QStringLiteral(" 当前分类名已存在! ")});
    EXPECT_EQ(tree()->findItems(QStringLiteral("古典"), Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
    EXPECT_NE(item("外国"), nullptr);
    EXPECT_EQ(requests("/api/category/v1/edit"), 0);

    // A name used elsewhere in the tree is fine.
    panel->categoryModify(item("外国"), 0);
    // 诗 is at the top level and 外国 lies under 小说, so the names have different parents and do not
    // clash.
    commit(QStringLiteral("诗"));
    ASSERT_TRUE(waitForCall("stopLoading"));
    EXPECT_EQ(requests("/api/category/v1/edit"), 1);
    EXPECT_EQ(count("startLoading"), 1);
    EXPECT_EQ(CategoryUIService::CategoryMap->value(foreign)->categoryName, QStringLiteral("诗"));

    // A refusal and a reply without data must end alike, with the same general message and the
    // server's own text left out.
    for (const standin::Fault& fault : {standin::Fault::status(1001, "不行"), standin::Fault::noData()}) {
        server->scriptFault("/api/category/v1/edit", fault);
        // Taken before the commit so that the wait is for this round: after the successful rename
        // it is 1, and the first failure waits for 2.
        const int stops = count("stopLoading");
        // Two items are called 诗 by now, so the renamed one is found by its id.
        QTreeWidgetItem* renamed = itemOf(foreign);
        panel->categoryModify(renamed, 0);
        commit(QStringLiteral("散文"));
        ASSERT_TRUE(waitForCall("stopLoading", stops + 1));
        EXPECT_EQ(messages().last(), QStringLiteral("分类修改失败!!"));
        // The undo returns to the last saved name, 诗, not to the 外国 it began with.
        EXPECT_EQ(renamed->text(0), QStringLiteral("诗"));
        EXPECT_EQ(CategoryUIService::CategoryMap->value(foreign)->categoryName, QStringLiteral("诗"));
    }
}

TEST_F(CategoryTreeTest, TheDefaultCategoryIsNeitherRenamedNorDeleted) {
    category(QStringLiteral("默认分类"));
    fill();
    panel->categoryModify(item("默认分类"), 0);
    panel->categoryDelete(item("默认分类"));
    // Renaming and deleting are refused with the same text, hence the repeated message.
    EXPECT_EQ(messages(), (QStringList{"默认分类不能修改!", "默认分类不能修改!"}));
    EXPECT_FALSE(editor()->isVisible());
    EXPECT_NE(item("默认分类"), nullptr);
}

TEST_F(CategoryTreeTest, BlankClickCommitsOnceAndWaitsForThePendingSave) {
    category(QStringLiteral("小说"));
    fill();
    // The delayed reply keeps the add pending while the rename below is tried.
    server->scriptFault("/api/category/v1/add", standin::Fault::delay(300, 1));
    panel->categoryTopAddUI();
    editor()->setText(QStringLiteral("散文"));
    SyntheticInput::press(tree()->viewport(), blank());
    EXPECT_FALSE(editor()->isVisible());
    // While the save is pending, a rename's blank click commits nothing.
    panel->categoryModify(item("小说"), 0);
    editor()->setText(QStringLiteral("长篇"));
    SyntheticInput::press(tree()->viewport(), blank());
    // The editor staying open shows that the click did not commit; the typed name is not sent
    // either, as the request counts below confirm.
    EXPECT_TRUE(editor()->isVisible());
    ASSERT_TRUE(waitForCall("showUserFileShelf"));
    EXPECT_EQ(requests("/api/category/v1/add"), 1);
    EXPECT_EQ(requests("/api/category/v1/edit"), 0);

    // Afterwards the open rename commits.
    panel->categoryModify(item("小说"), 0);
    editor()->setText(QStringLiteral("长篇"));
    SyntheticInput::press(tree()->viewport(), blank());
    ASSERT_TRUE(waitForCall("stopLoading"));
    EXPECT_EQ(requests("/api/category/v1/edit"), 1);
    EXPECT_NE(item("长篇"), nullptr);
}

TEST_F(CategoryTreeTest, DeletingIsRefusedWithChildrenOrBooks) {
    const int novels = category(QStringLiteral("小说"));
    category(QStringLiteral("外国"), novels);
    const int poems = category(QStringLiteral("诗"));
    book(QStringLiteral("唐诗"), poems);
    const int empty = category(QStringLiteral("空的"));
    // Gives the category a group that is not empty, so the delete has to tell the add tile from a
    // real book.
    CategoryCacheEdit::ensureItemGroup(empty);
    fill();

    panel->categoryDelete(item("小说"));
    panel->categoryDelete(item("诗"));
    EXPECT_EQ(messages(), (QStringList{" 当前分类还有子分类，不能删除!! ", " 当前分类下还有电子书，不能删除!! "}));
    EXPECT_NE(item("小说"), nullptr);
    EXPECT_NE(item("诗"), nullptr);

    // Only the add tile in its group: it goes from the tree before the answer.
    server->scriptFault("/api/category/v1/del", standin::Fault::delay(200, 1));
    rightPress(centreOf(item("空的")), QStringLiteral("delete"));
    EXPECT_EQ(item("空的"), nullptr);
    // The tree item goes at once, but the cached category stays until the server has agreed.
    ASSERT_TRUE(waitFor([&] { return !CategoryUIService::CategoryMap->contains(empty); }));
    // The success signal, which clears the group, is handed over after the
    // cache's change: it can come events later.
    ASSERT_TRUE(waitFor([&] { return group(empty).isEmpty(); }));

    // A refused delete shows the message and the category again.
    const int other = category(QStringLiteral("另一个"));
    // category() fills the server and the caches, so the tree must be rebuilt before the new item
    // can be found.
    panel->clearCategoryUI();
    panel->initCategoryUI();
    server->scriptFault("/api/category/v1/del", standin::Fault::status(1001, "删除失败"));
    panel->categoryDelete(item("另一个"));
    EXPECT_EQ(item("另一个"), nullptr);
    ASSERT_TRUE(waitFor([&] { return messages().size() == 3; }));
    EXPECT_EQ(messages().last(), QStringLiteral("删除失败"));
    ASSERT_NE(item("另一个"), nullptr);
    // The restored item has its old id, so it still stands for the same category on the server.
    EXPECT_EQ(item("另一个")->type(), other);
}

TEST_F(CategoryTreeTest, DroppingABookMovesItAndOnSuccessShowsWhereItCameFrom) {
    const int novels = category(QStringLiteral("小说"));
    const int poems = category(QStringLiteral("诗"));
    FileEntity* first = book(QStringLiteral("一"), novels);
    FileEntity* moved = book(QStringLiteral("二"), novels);
    book(QStringLiteral("三"), poems);
    fill();

    // The category under a drag grows and shrinks back.
    std::unique_ptr<QMimeData> owned(tileDrag(moved->bookId));
    QMimeData* data = owned.get();
    QDragEnterEvent enter(centreOf(item("诗")), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &enter);
    EXPECT_EQ(item("诗")->font(0).pixelSize(), 25);
    QDragMoveEvent move(centreOf(item("小说")), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &move);
    // Moving on to another item restores the previous one, so a single category is enlarged at a
    // time; leaving the tree restores the last.
    EXPECT_EQ(item("诗")->font(0).pixelSize(), 14);
    EXPECT_EQ(item("小说")->font(0).pixelSize(), 25);
    QDragLeaveEvent leave;
    QApplication::sendEvent(tree()->viewport(), &leave);
    EXPECT_EQ(item("小说")->font(0).pixelSize(), 14);

    drop(item("诗"), data);
    EXPECT_EQ(item("诗")->font(0).pixelSize(), 14);
    // These checks come before the wait for stopLoading: the groups and the stored row change at
    // the drop itself. The moved book goes to the front of its new group, ahead of 三.
    EXPECT_EQ(group(poems).first(), moved->bookId);
    EXPECT_EQ(group(novels), (QList<int>{first->bookId, -10}));
    EXPECT_EQ(storedCategoryOf(moved->bookId), poems);
    EXPECT_EQ(count("startLoading"), 1);
    ASSERT_TRUE(waitForCall("stopLoading"));
    // The shelf is asked for the category the book left, not the one it was dropped on.
    EXPECT_EQ(hub.callsOf("showUserFileShelf").value(0).arguments.value(0).toInt(), novels);
    EXPECT_EQ(requests("/api/book/v1/changeCategory"), 1);
}

TEST_F(CategoryTreeTest, AFailedMoveIsUndoneAndStrayDropsChangeNothing) {
    const int novels = category(QStringLiteral("小说"));
    const int poems = category(QStringLiteral("诗"));
    FileEntity* first = book(QStringLiteral("一"), novels);
    FileEntity* second = book(QStringLiteral("二"), novels);
    CategoryCacheEdit::ensureItemGroup(poems);
    fill();

    server->scriptFault("/api/book/v1/changeCategory", standin::Fault::status(1001, "移动失败"));
    std::unique_ptr<QMimeData> data(tileDrag(second->bookId));
    drop(item("诗"), data.get());
    ASSERT_TRUE(waitForCall("stopLoading"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("移动失败")});
    // The undo puts the book back in its old place behind the first one, not at the front where a
    // move would put it.
    EXPECT_EQ(group(novels), (QList<int>{first->bookId, second->bookId, -10}));
    EXPECT_EQ(group(poems), QList<int>{-10});
    // The cached entity and its stored row must both return to the old category, or they would
    // disagree at the next load.
    EXPECT_EQ(second->categoryId, novels);
    EXPECT_EQ(storedCategoryOf(second->bookId), novels);

    // Its own category, no "bookId" at all, files from elsewhere: nothing happens.
    drop(item("小说"), data.get());
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.epub"))});
    drop(item("诗"), &files);
    // Still the one start from the failed move: neither stray drop began another.
    EXPECT_EQ(count("startLoading"), 1);
    EXPECT_EQ(group(novels), (QList<int>{first->bookId, second->bookId, -10}));
    EXPECT_EQ(requests("/api/book/v1/changeCategory"), 1);
}
