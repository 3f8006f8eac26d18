#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/AppPaths.h"
#include "app/foundation/config/ConfigBaseService.h"
#include "app/foundation/http/CloudSettings.h"
#include "mindmap/file/MindNodeFileService.h"
#include "mindmap/model/MindNode.h"
#include "mindmap/tree/MindNodeService.h"
#include "mindmap/view/MindNodeUIService.h"
#include "mindmap/window/MindWidget.h"
#include "platform/cloudkit/CloudKit.h"
#include "shell/shelf/FileShelfUIService.h"
#include "shell/shelf/ShelfTile.h"
#include "standin/StandInServer.h"
#include "tests/shell/HubFixture.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <cstdlib>

// One account on two devices, each a HOME of its own (its settings, its
// tables, its library folder), against one stand-in; a device "starts" as the
// application does: the hub is built, the signed-in user's data loaded and
// synchronised. Maps are made, saved and opened through the shelf and the
// editor window, and uploaded through the cloud-storage kit to the stand-in.
class MapDevicesTest : public HubTest {
protected:
    TempDir secondHome;
    QTemporaryDir secondTables;
    int device = 1;

    MapDevicesTest() { realShelf = true; }

    void SetUp() override {
        HubTest::SetUp();
        Qiniu_Global_Init(-1);
        start(1);
    }
    void TearDown() override {
        for (long long id : shelfService()->openedReaderIds()) delete shelfService()->openedReader(id);
        settle();
        HubTest::TearDown();
        AppPaths::setBasePath(previousBase);
        AppPaths::setFilePath(previousFiles);
        Qiniu_Global_Cleanup();
    }

    FileShelfUIService* shelfService() const { return static_cast<FileShelfUIService*>(hub->shelfPanel()); }

    // The device starts (again): the previous one's windows and caches go,
    // this one's settings, tables and library folder come, the user's data is
    // loaded and the sync chain runs to its end.
    void start(int which) {
        if (hub) {
            for (long long id : shelfService()->openedReaderIds()) delete shelfService()->openedReader(id);
            settle();
            hub.reset();
            window.reset();
            services.reset();
            FileUIService::clear();
            CategoryUIService::clear();
        }
        device = which;
        const std::string folder = which == 1 ? home.path() : secondHome.path();
        setenv("HOME", folder.c_str(), 1);
        useApi(q(server->apiBase()));
        useTables();
        AppPaths::setBasePath(QString::fromStdString(folder) + QStringLiteral("/library/"));
        AppPaths::setFilePath(QStringLiteral("reader/bp/"));
        ASSERT_TRUE(QDir(AppPaths::basePath()).mkpath(QStringLiteral("reader/bp")));
        useCloud();
        services = std::make_unique<AppServiceBuilder>();
        useTables();
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(new QWidget(window.get()));
        MainPanels panels = RecordingPanels{&log, &title, &left, &shelf}.makers();
        panels.shelf = MainPanels::real().shelf;
        hub = std::make_unique<LumenaryMainUIService>(services->appService(), window.get(), window->centralWidget(),
                                                      nullptr, panels);
        hub->init();
        log.clear();
        storeSignedInUser();
        reloadUserData();
        ASSERT_TRUE(waitFor([&] { return !hub->syncRunning(); }));
        settle();
    }

    void useTables() {
        AppPaths::setDatabaseFilePath(device == 1 ? database.path() : secondTables.path() + QStringLiteral("/tables.db"));
        BookDatabase().createTable();
        CategoryDatabase().createTable();
        BookTaskDatabase().createTable();
        UserService().loadLastLoginedUser();
    }

    void useCloud() {
        ConfigBaseService settings(AppConfigService::getDatabasePath());
        settings.init();
        settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
        settings.setStringValueByName(CloudSettings::UploadHostKey, q(server->uploadBase()));
        settings.setStringValueByName(CloudSettings::ResourceBaseUrlKey, q(server->resourceBase()));
        CloudSettings::reload();
    }

    MindWidget* windowOf(qint64 id) const {
        QDialog* dialog = shelfService()->openedReader(id);
        return dialog ? dialog->findChild<MindWidget*>() : nullptr;
    }

    // A click on the map's tile; waits for its window (after a download, when the map is fetched first).
    MindWidget* open(int mapId) {
        FileEntity* item = FileUIService::FileEBookMap->value(mapId);
        if (!item) return nullptr;
        shelfService()->runReader(item);
        if (!waitFor([&] { return windowOf(mapId) != nullptr; })) return nullptr;
        settle();
        return windowOf(mapId);
    }

    // A branch of the root with the text, as the "新节点" button adds it and typing names it.
    static void addBranch(MindWidget* window, const QString& text) {
        MindNode* root = window->getNodeService()->getMindNodeRoot();
        const QList<MindNode*> before = root->children ? *root->children : QList<MindNode*>();
        window->getNodeViews()->selectedMindNode(root->rect.center());
        window->newNode();
        window->finishEditNode();
        for (MindNode* child : *root->children)
            if (!before.contains(child)) child->text = text;
        window->setNeedSave();
    }

    // Saves with the save button; waits until the map is on the server's
    // shelf and up (or, with keptAllowed, kept on this device).
    void save(MindWidget* window) {
        window->startSave();
        ASSERT_TRUE(waitFor([&] {
            settle();
            const FileEntity* map = window->getFileEntity();
            return map->bookId >= 0 && map->transferStatus == 0 && !map->baseHash.isEmpty()
                   && map->isUpLoad == 1;
        }));
    }

    void close(MindWidget* window) {
        QPointer<QWidget> dialog = window->window();
        EXPECT_TRUE(dialog->close());
        settle();
        EXPECT_FALSE(dialog);
    }

    static QStringList branches(const MindNode* root) {
        QStringList texts;
        if (root->children)
            for (const MindNode* child : *root->children) texts << child->text;
        texts.sort();
        return texts;
    }
    static QStringList branchesOf(MindWidget* window) { return branches(window->getNodeService()->getMindNodeRoot()); }

    // The branches of the map the store keeps under the name.
    QStringList storedBranches(const QString& objectName) {
        const auto bytes = server->objectBytes(objectName.toStdString());
        if (!bytes) return {QStringLiteral("(missing)")};
        QTemporaryDir folder;
        const QString path = folder.path() + QLatin1Char('/') + objectName;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(bytes->data(), qint64(bytes->size()));
        file.close();
        MindNodeService tree(nullptr);
        MindNodeFileService reader(path, tree.getMindNodeRoot());
        if (!reader.parse(nullptr)) return {QStringLiteral("(unreadable)")};
        return branches(tree.getMindNodeRoot());
    }

    static QString objectName(const FileEntity* map) { return QFileInfo(map->bookPath).fileName(); }

    // A new map with one branch, saved (and up) on this device; its window closed.
    int makeMap(const QString& branch) {
        shelfService()->newMind();
        MindWidget* window = windowOf(-1);
        if (!window) return -1;
        addBranch(window, branch);
        save(window);
        const int id = window->getFileEntity()->bookId;
        close(window);
        return id;
    }

    // Saves with the save button; waits until the upload has ended, well or not.
    void saveUntilUploadEnds(MindWidget* window) {
        window->startSave();
        ASSERT_TRUE(waitFor([&] {
            settle();
            const int status = window->getFileEntity()->transferStatus;
            return status == 0 || status == 4;
        }));
    }

    // The user's map, other than the one given, that is on the server and up.
    static FileEntity* otherMapUp(int besides) {
        for (FileEntity* item : *FileUIService::FileEBookList)
            if (item->bookType == 4 && item->bookId >= 0 && item->bookId != besides && item->isUpLoad == 1
                && item->transferStatus == 0 && !item->baseHash.isEmpty())
                return item;
        return nullptr;
    }

    QStringList told() const {
        QStringList texts;
        for (const auto& shown : presenter.shown) texts << shown.text;
        return texts;
    }

    const QString previousBase = AppPaths::basePath();
    const QString previousFiles = AppPaths::filePath();
};

// Device 1 saves a map, device 2 opens it; device 1 saves it again, and
// device 2, started again, opens the second save. Device 2 then saves its
// edit, and device 1, whose sync fails, edits its older copy and saves: the
// cloud copy is not replaced, device 1's version becomes a map of its own,
// and the user is told. Every branch any save made is in the store and on
// both devices.
TEST_F(MapDevicesTest, NoSaveOfAMapIsLostAcrossTwoDevices) {
    shelfService()->newMind();
    MindWidget* first = windowOf(-1);
    ASSERT_NE(first, nullptr);
    addBranch(first, QStringLiteral("child-alpha"));
    save(first);
    const int mapId = first->getFileEntity()->bookId;
    const QString name = objectName(first->getFileEntity());
    close(first);

    start(2);
    MindWidget* second = open(mapId);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(branchesOf(second), QStringList{QStringLiteral("child-alpha")});
    close(second);

    start(1);
    first = open(mapId);
    ASSERT_NE(first, nullptr);
    addBranch(first, QStringLiteral("child-beta"));
    save(first);
    close(first);
    EXPECT_EQ(storedBranches(name), (QStringList{QStringLiteral("child-alpha"), QStringLiteral("child-beta")}));

    start(2);
    second = open(mapId);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(branchesOf(second), (QStringList{QStringLiteral("child-alpha"), QStringLiteral("child-beta")}))
        << "device 2 opened its older copy";
    addBranch(second, QStringLiteral("child-dev2"));
    save(second);
    close(second);
    EXPECT_EQ(storedBranches(name), (QStringList{QStringLiteral("child-alpha"), QStringLiteral("child-beta"),
                                                 QStringLiteral("child-dev2")}));

    // Device 1 cannot sync: it edits the copy it has.
    server->scriptFault("/api/book/v1/sync", standin::Fault::status(500, "服务器忙", 1));
    start(1);
    first = open(mapId);
    ASSERT_NE(first, nullptr);
    addBranch(first, QStringLiteral("child-dev1"));
    presenter.shown.clear();
    first->startSave();
    ASSERT_TRUE(waitFor([&] {
        settle();
        const FileEntity* own = first->getFileEntity();
        return own->bookId >= 0 && own->bookId != mapId && own->transferStatus == 0 && !own->baseHash.isEmpty();
    }));
    const FileEntity* own = first->getFileEntity();
    const int ownId = own->bookId;
    EXPECT_TRUE(told().join('|').contains(QStringLiteral("在其它设备上改过"))) << told().join('|').toStdString();
    EXPECT_EQ(storedBranches(name), (QStringList{QStringLiteral("child-alpha"), QStringLiteral("child-beta"),
                                                 QStringLiteral("child-dev2")}))
        << "device 1 replaced device 2's save";
    EXPECT_EQ(storedBranches(objectName(own)), (QStringList{QStringLiteral("child-alpha"), QStringLiteral("child-beta"),
                                                            QStringLiteral("child-dev1")}));
    EXPECT_EQ(shelfService()->openedReader(ownId), first->window());
    ASSERT_NE(FileUIService::FileEBookMap->value(mapId), nullptr);
    EXPECT_EQ(FileUIService::FileEBookMap->value(mapId)->isDownLoad, 0) << "the cloud's version is fetched next";
    close(first);

    // Both devices hold both versions.
    for (int which : {1, 2}) {
        SCOPED_TRACE(which);
        start(which);
        MindWidget* cloud = open(mapId);
        ASSERT_NE(cloud, nullptr);
        EXPECT_EQ(branchesOf(cloud), (QStringList{QStringLiteral("child-alpha"), QStringLiteral("child-beta"),
                                                  QStringLiteral("child-dev2")}));
        close(cloud);
        MindWidget* kept = open(ownId);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(branchesOf(kept), (QStringList{QStringLiteral("child-alpha"), QStringLiteral("child-beta"),
                                                 QStringLiteral("child-dev1")}));
        close(kept);
    }
}

// A new map whose add the server refuses stays on this device's shelf, marked
// as not added, also once its window is closed and the device started again;
// the start's sync adds it, and it goes up.
TEST_F(MapDevicesTest, ANewMapWhoseAddFailedStaysOnTheShelfUntilItIsAdded) {
    server->scriptFault("/api/book/v1/add/batch", standin::Fault::status(500, "服务器忙", 1));
    shelfService()->newMind();
    MindWidget* window = windowOf(-1);
    ASSERT_NE(window, nullptr);
    addBranch(window, QStringLiteral("child-kept"));
    window->startSave();
    ASSERT_TRUE(waitFor([&] {
        settle();
        return FileUIService::isGuestBookId(window->getFileEntity()->bookId);
    }));
    EXPECT_TRUE(told().join('|').contains(QStringLiteral("服务器忙"))) << told().join('|').toStdString();
    const int keptId = window->getFileEntity()->bookId;
    ASSERT_NE(FileUIService::FileEBookMap->value(keptId), nullptr);
    ASSERT_NE(shelfService()->tileOf(keptId), nullptr);
    EXPECT_EQ(shelfService()->tileOf(keptId)->statusLabel()->text(), QStringLiteral("未加入云端"));
    const QString file = FileUIService::libraryFilePath(window->getFileEntity());
    close(window);
    EXPECT_NE(FileUIService::FileEBookMap->value(keptId), nullptr);
    EXPECT_TRUE(QFile::exists(file));

    start(1);
    FileEntity* added = nullptr;
    ASSERT_TRUE(waitFor([&] {
        settle();
        for (FileEntity* item : *FileUIService::FileEBookList)
            if (item->bookType == 4 && item->bookId >= 0 && !item->baseHash.isEmpty()) added = item;
        return added != nullptr;
    }));
    EXPECT_EQ(FileUIService::FileEBookMap->value(keptId), nullptr);
    EXPECT_EQ(QFileInfo(FileUIService::libraryFilePath(added)), QFileInfo(file));
    EXPECT_EQ(storedBranches(objectName(added)), QStringList{QStringLiteral("child-kept")});
    QList<QObject*> rows;
    BookDatabase().loadByUserId(QString::number(seeded.uid), &rows);
    for (QObject* row : rows) EXPECT_GE(static_cast<FileEntity*>(row)->bookId, 0);
    qDeleteAll(rows);
}

// Device 1 deletes a map that device 2 holds; device 2, not told yet (its
// sync fails), edits and saves it, and its upload is refused. Device 2's next
// sync, asked for with the window still open, does not drop that save: the map
// comes back as a new map, up with device 2's edit, and the window goes on
// with it. Device 1 gets it; the deleted map stays deleted there.
TEST_F(MapDevicesTest, AMapSavedOnADeviceThatMissedItsDeleteComesBackAsANewMap) {
    const int mapId = makeMap(QStringLiteral("child-alpha"));
    ASSERT_GE(mapId, 0);
    start(2);
    MindWidget* second = open(mapId);
    ASSERT_NE(second, nullptr);
    close(second);

    start(1);
    shelfService()->deleteBook(FileUIService::FileEBookMap->value(mapId));
    ASSERT_TRUE(waitFor([&] {
        settle();
        return FileUIService::FileEBookMap->value(mapId) == nullptr;
    }));

    server->scriptFault("/api/book/v1/sync", standin::Fault::status(500, "服务器忙", 1));
    start(2);
    second = open(mapId);
    ASSERT_NE(second, nullptr);
    addBranch(second, QStringLiteral("child-dev2"));
    saveUntilUploadEnds(second);

    hub->syncData();
    FileEntity* back = nullptr;
    ASSERT_TRUE(waitFor([&] {
        settle();
        return !hub->syncRunning() && (back = otherMapUp(mapId)) != nullptr;
    })) << "device 2's save went with the deleted map";
    EXPECT_EQ(FileUIService::FileEBookMap->value(mapId), nullptr);
    EXPECT_EQ(storedBranches(objectName(back)), (QStringList{QStringLiteral("child-alpha"), QStringLiteral("child-dev2")}));
    const int backId = back->bookId;
    EXPECT_EQ(shelfService()->openedReader(backId), second->window());
    addBranch(second, QStringLiteral("child-dev2-again"));
    save(second);
    EXPECT_EQ(second->getFileEntity()->bookId, backId);
    close(second);

    start(1);
    EXPECT_EQ(FileUIService::FileEBookMap->value(mapId), nullptr) << "the deleted map came back on device 1";
    MindWidget* first = open(backId);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(branchesOf(first), (QStringList{QStringLiteral("child-alpha"), QStringLiteral("child-dev2"),
                                              QStringLiteral("child-dev2-again")}));
    close(first);
}

// A map saved while the server cannot be reached goes up at the next start,
// once it can, and the other device opens that save.
TEST_F(MapDevicesTest, AMapSavedWhileTheServerIsAwayGoesUpAtTheNextStart) {
    const int mapId = makeMap(QStringLiteral("child-alpha"));
    ASSERT_GE(mapId, 0);
    MindWidget* first = open(mapId);
    ASSERT_NE(first, nullptr);
    const QString name = objectName(first->getFileEntity());
    addBranch(first, QStringLiteral("child-offline"));
    server->stop();
    saveUntilUploadEnds(first);
    EXPECT_EQ(first->getFileEntity()->transferStatus, 4);
    close(first);
    server->start();

    start(1);
    ASSERT_TRUE(waitFor([&] {
        settle();
        const FileEntity* map = FileUIService::FileEBookMap->value(mapId);
        return map && map->isUpLoad == 1 && map->transferStatus == 0;
    })) << "the save stayed on device 1";
    EXPECT_EQ(storedBranches(name), (QStringList{QStringLiteral("child-alpha"), QStringLiteral("child-offline")}));

    start(2);
    MindWidget* second = open(mapId);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(branchesOf(second), (QStringList{QStringLiteral("child-alpha"), QStringLiteral("child-offline")}));
    close(second);
}

// The cloud copy of a map device 2 holds is changed on device 1 and then
// spoiled in the store (garbage, cut short), or its download breaks off: device
// 2's click says so, its own copy stays whole, and it opens that copy where
// the cloud's cannot be read.
TEST_F(MapDevicesTest, ACloudCopyThatIsNoMapLeavesTheDevicesOwnCopyWhole) {
    enum class Spoil { Garbage, CutShort, BrokenDownload };
    const struct {
        const char* label;
        Spoil spoil;
        const char* told;
    } cases[] = {
        {"garbage", Spoil::Garbage, "无法读取"},
        {"cut short", Spoil::CutShort, "无法读取"},
        {"download breaks off", Spoil::BrokenDownload, "下载失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        start(1);
        const int mapId = makeMap(QStringLiteral("child-alpha"));
        ASSERT_GE(mapId, 0);
        start(2);
        MindWidget* second = open(mapId);
        ASSERT_NE(second, nullptr);
        const QString file = FileUIService::libraryFilePath(second->getFileEntity());
        const QString name = objectName(second->getFileEntity());
        close(second);

        start(1);
        MindWidget* first = open(mapId);
        ASSERT_NE(first, nullptr);
        addBranch(first, QStringLiteral("child-beta"));
        save(first);
        close(first);
        const std::string bytes = *server->objectBytes(name.toStdString());
        if (c.spoil == Spoil::Garbage) server->storeObject(name.toStdString(), "not a map at all");
        if (c.spoil == Spoil::CutShort) server->storeObject(name.toStdString(), bytes.substr(0, bytes.size() / 2));
        if (c.spoil == Spoil::BrokenDownload)
            server->scriptFault("/" + name.toStdString(), standin::Fault::drop(1));

        start(2);
        presenter.shown.clear();
        FileEntity* item = FileUIService::FileEBookMap->value(mapId);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->isDownLoad, 0);
        shelfService()->runReader(item);
        ASSERT_TRUE(waitFor([&] {
            settle();
            return windowOf(mapId) != nullptr || item->transferStatus == 7;
        }));
        EXPECT_TRUE(told().join('|').contains(QString::fromUtf8(c.told))) << told().join('|').toStdString();
        MindNodeService tree(nullptr);
        EXPECT_TRUE(MindNodeFileService(file, tree.getMindNodeRoot()).parse(nullptr)) << "device 2's copy was spoilt";
        EXPECT_EQ(branches(tree.getMindNodeRoot()), QStringList{QStringLiteral("child-alpha")});
        if (c.spoil != Spoil::BrokenDownload) {
            ASSERT_NE(windowOf(mapId), nullptr) << "device 2's own copy does not open";
            EXPECT_EQ(branchesOf(windowOf(mapId)), QStringList{QStringLiteral("child-alpha")});
            close(windowOf(mapId));
        }
        server->clearFaults();
    }
}
