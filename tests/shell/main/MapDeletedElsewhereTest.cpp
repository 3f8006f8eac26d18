#include "mindmap/tree/MindNodeService.h"
#include "mindmap/view/MindNodeUIService.h"
#include "standin/StandInServer.h"
#include "tests/shell/OpenMapFixture.h"

// The map open in its window is deleted on another device: the book sync takes
// it off the shelf while the window keeps it.
class MapDeletedElsewhereTest : public OpenMapTest {
protected:
    // The book sync reports the map deleted; the chain runs to its end.
    void syncTheDelete() {
        server->scriptFault("/api/book/v1/sync",
                            standin::Fault::body(R"({"statusCode":900,"msg":"成功","data":[{"bookId":)"
                                                     + std::to_string(kMap)
                                                     + R"(,"categoryId":1,"isDel":true,"updateDate":200}]})",
                                                 1));
        hub->syncData();
        ASSERT_TRUE(waitFor([&] { return !hub->syncRunning(); }));
        settle();
        ASSERT_EQ(FileUIService::FileEBookMap->value(kMap), nullptr);
    }

    // A branch added to the root, as the "新节点" button adds it.
    static void addBranch(MindWidget* window) {
        window->getNodeViews()->selectedMindNode(window->getNodeService()->getMindNodeRoot()->rect.center());
        window->newNode();
        window->finishEditNode();
    }

    // The root's branches in the map's file; -1 when it does not read.
    int branchesOnDisk() const {
        MindNodeService tree(nullptr);
        MindNodeFileService file(mapFile(), tree.getMindNodeRoot());
        if (!file.parse(nullptr)) return -1;
        const MindNode* root = tree.getMindNodeRoot();
        return root->children ? int(root->children->size()) : 0;
    }
};

// The window saves the map after the sync: the file keeps the change, the user
// is told, and the map is on the shelf again as a new item that the window now
// stands for; nothing is written through the entity the shelf gave up.
TEST_F(MapDeletedElsewhereTest, ItsSaveKeepsTheFileAndAddsTheMapAgain) {
    MindWidget* window = openMap();
    ASSERT_NE(window, nullptr);
    QPointer<QWidget> dialog = window->window();
    addBranch(window);
    syncTheDelete();
    presenter.shown.clear();

    window->startSave();
    services->appService()->getQThreadPool()->waitForDone();
    // Under ASan, the save's report through the entity the sync freed stops the test here.
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitFor([&] {
        const FileEntity* map = window->getFileEntity();
        return map->bookId >= 0 && map->bookId != kMap && (map->transferStatus == 0 || map->transferStatus == 4);
    }));
    settle();
    EXPECT_EQ(branchesOnDisk(), 1);
    const FileEntity* map = window->getFileEntity();
    EXPECT_EQ(FileUIService::FileEBookMap->value(map->bookId), map);
    EXPECT_EQ(map->bookName, QStringLiteral("Plan"));
    EXPECT_EQ(QFileInfo(FileUIService::libraryFilePath(map)), QFileInfo(mapFile()));
    EXPECT_EQ(storedName(), QString()) << "the deleted row stays deleted";
    EXPECT_EQ(shelfService()->openedReader(map->bookId), dialog.data());
    EXPECT_EQ(shelfService()->openedReader(kMap), nullptr);
    QStringList told;
    for (const auto& shown : presenter.shown) told << shown.text;
    EXPECT_TRUE(told.join('|').contains(QStringLiteral("这个思维导图已从书架上删除，保存后重新加入书架")))
        << told.join('|').toStdString();

    EXPECT_TRUE(dialog->close());
    settle();
    EXPECT_FALSE(dialog);
    EXPECT_FALSE(hub->existOpenedFile());
}

// Closed without a change after the sync: the map stays deleted, and the
// entity the window held goes with it (a leak would fail the run).
TEST_F(MapDeletedElsewhereTest, ClosedWithoutAChangeItStaysDeleted) {
    MindWidget* window = openMap();
    ASSERT_NE(window, nullptr);
    QPointer<QWidget> dialog = window->window();
    syncTheDelete();
    server->clearRequestLog();

    // Under ASan, a close through the entity the sync freed stops the test here.
    EXPECT_TRUE(dialog->close());
    settle();
    EXPECT_FALSE(dialog);
    EXPECT_FALSE(hub->existOpenedFile());
    EXPECT_TRUE(apiPaths().empty());
    EXPECT_TRUE(FileUIService::FileEBookMap->isEmpty());
}
