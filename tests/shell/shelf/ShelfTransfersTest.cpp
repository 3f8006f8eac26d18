#include "app/foundation/widget/Button.h"
#include "mindmap/file/MindNodeFileService.h"
#include "mindmap/model/MindNode.h"
#include "mindmap/tree/MindNodeService.h"
#include "mindmap/window/MindWidget.h"
#include "reader/engine/local/ReaderInitService.h"
#include "platform/cloudkit/CloudKit.h"
#include "platform/cloudkit/CloudKitTesting.h"
#include "tests/shell/shelf/ShelfFixture.h"

#include <QDialog>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include <functional>

// Uploads and downloads from the tiles against the stand-in server and kit.
class ShelfTransfersTest : public ShelfFixture {
protected:
    void SetUp() override {
        ShelfFixture::SetUp();
        Qiniu_Global_Init(-1);
        CloudKit_SetBlockSize(1024);
        useCloudStandIn();
        hub.user.usedSize = 1;
        hub.user.totalSize = 1024 * 1024 * 1024;
        hub.currentCategoryId = 2;
    }
    void TearDown() override {
        pool.waitForDone();
        CloudKit_SetBlockSize(0);
        ShelfFixture::TearDown();
        Qiniu_Global_Cleanup();
    }
    // A book in the library folder and on the server (not yet in cloud storage), shown in category 2.
    FileEntity* localBook(const QByteArray& bytes, const QString& fileName = QString(), int type = 5) {
        return serverBook("Local book", bytes, type, fileName, 0);
    }
    std::vector<std::string> apiPaths() const {
        std::vector<std::string> paths;
        for (const auto& request : server->requestLog()) paths.push_back(request.path);
        return paths;
    }
    // Book 41 in category 2, in cloud storage and not on this machine, with
    // its row; returns the stored object's name.
    QString remoteBook() {
        const QByteArray bytes = epub("Remote");
        const QString name = md5(bytes) + ".epub";
        storeHeldObject(name, bytes);
        FileEntity* item = cached(41, "Remote", 5, 2, 0, 1);
        item->bookPath = "reader/bp//" + name;
        FileEntityService::saveBook(item);
        return name;
    }
    // The item is deleted on another device while its transfer, started by
    // `start`, waits for the server's answer at `waitingPath`: the book sync
    // takes it off the shelf, yet the transfer keeps it. The server then goes,
    // and the transfer's failure still finds the item, which is freed after.
    void deletedElsewhereDuring(FileEntity* item, const std::string& waitingPath,
                                const std::function<void()>& start) {
        QPointer<FileEntity> kept(item);
        const int id = item->bookId;
        shelf->showUserFileShelf(2);
        server->scriptFault(waitingPath, standin::Fault::delay(60000, 1));
        start();
        ASSERT_TRUE(waitFor([&] {
            for (const auto& request : server->requestLog())
                if (request.path == waitingPath) return true;
            return false;
        }));
        syncDeleted(item, true);
        EXPECT_FALSE(FileUIService::FileEBookMap->contains(id));
        EXPECT_FALSE(shownIds().contains(id));
        ASSERT_TRUE(kept) << "freed while its transfer runs";
        server->stop();
        // Under ASan, a transfer's end on the freed item stops the test here.
        ASSERT_TRUE(waitFor([&] { return kept.isNull(); }));
        EXPECT_EQ(messages().size(), 1);
    }
    QStringList libraryFiles() const {
        QStringList files;
        QDirIterator it(library.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
        return files;
    }
};

TEST_F(ShelfTransfersTest, UploadShowsWaitingThenProgressThenDone) {
    FileEntity* item = localBook(QByteArray(5 * 1024, 'u'));
    shelf->showUserFileShelf(2);
    ShelfTile* shown = tile(item->bookId);
    ASSERT_FALSE(shown->upLoadButton()->isHidden());
    QList<int> moving;
    QObject::connect(shown->progressBar(), &QProgressBar::valueChanged, shelf.get(),
                     [&](int value) {
                         if (value > 0) moving << item->transferStatus;
                     });
    shelf->upLoad(item);
    EXPECT_TRUE(shown->upLoadButton()->isHidden());
    ASSERT_TRUE(waitFor([&] { return item->transferStatus == 2; }));
    EXPECT_EQ(shown->statusLabel()->text(), QStringLiteral("等待上传"));
    ASSERT_TRUE(waitFor([&] { return hub.callsOf("updateUserStoreInfo").size() == 1; }));
    EXPECT_EQ(item->transferStatus, 0);
    ASSERT_FALSE(moving.isEmpty());
    for (int state : moving) EXPECT_EQ(state, 3);
    EXPECT_TRUE(shown->statusLabel()->isHidden());
    EXPECT_TRUE(shown->progressBar()->isHidden());
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(server->objectBytes((md5(QByteArray(5 * 1024, 'u')) + ".epub").toStdString()).has_value());
}

TEST_F(ShelfTransfersTest, FailedUploadShowsItsTextAloneAndIsRedrawnAsNotUploaded) {
    refuseUploads();
    FileEntity* item = localBook("refused");
    shelf->showUserFileShelf(2);
    shelf->uploadFile(item);
    ASSERT_TRUE(waitFor([&] { return item->transferStatus == 4; }));
    ShelfTile* shown = tile(item->bookId);
    EXPECT_EQ(shown->statusLabel()->text(), QStringLiteral("上传失败"));
    EXPECT_FALSE(shown->statusLabel()->isHidden());
    // The text takes the button's place; no button is drawn under or beside it.
    EXPECT_TRUE(shown->upLoadButton()->isHidden());
    EXPECT_EQ(shown->statusLabel()->geometry(), shown->upLoadButton()->geometry());
    EXPECT_TRUE(shown->progressBar()->isHidden());
    ASSERT_EQ(messages().size(), 1);
    EXPECT_FALSE(messages().first().isEmpty());
    // A redraw shows the item as not uploaded, with no upload button.
    shelf->showUserFileShelf(2);
    EXPECT_EQ(item->transferStatus, 1);
    EXPECT_EQ(tile(item->bookId)->statusLabel()->text(), QStringLiteral("未上传"));
    EXPECT_FALSE(tile(item->bookId)->statusLabel()->isHidden());
    EXPECT_TRUE(tile(item->bookId)->upLoadButton()->isHidden());
}

// A saved map whose upload fails: the message says the map is saved, and
// that only its upload failed, with the reason.
TEST_F(ShelfTransfersTest, AMapsFailedUploadSaysTheMapIsSaved) {
    refuseUploads();
    FileEntity* map = localBook("{\"nd\":1}", QString::number(user.uid) + "_1700000000000.mindz", 4);
    shelf->uploadFile(map);
    ASSERT_TRUE(waitFor([&] { return map->transferStatus == 4; }));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().startsWith(QStringLiteral("思维导图已保存在本机，上传到云端失败: ")))
        << messages().first().toStdString();
    EXPECT_GT(messages().first().size(), QStringLiteral("思维导图已保存在本机，上传到云端失败: ").size())
        << "with the reason";
}

TEST_F(ShelfTransfersTest, UploadNeedsASignedInUserAndTheStorageFigures) {
    FileEntity* item = localBook("figures");
    shelf->showUserFileShelf(2);
    server->clearRequestLog();
    hub.user.usedSize = 0;
    hub.user.totalSize = 0;
    shelf->upLoad(item);
    pool.waitForDone();
    EXPECT_TRUE(server->requestLog().empty());
    EXPECT_FALSE(tile(item->bookId)->upLoadButton()->isHidden());

    signOut();
    shelf->upLoad(item);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("注册/登录后才能上传图书到云端，实现多端同步!!")});
    EXPECT_EQ(hub.names().filter("showLoginDialog").size(), 1);
    EXPECT_TRUE(server->requestLog().empty());
}

// A map keeps its name across saves: its file always goes up, over the cloud
// copy this device started from (the existence check only reads that copy's
// hash), and the uploaded copy is its new start.
TEST_F(ShelfTransfersTest, MindMapIsUploadedOverTheCopyItStartedFrom) {
    const QString name = QString::number(user.uid) + "_1700000000000.mindz";
    FileEntity* map = localBook("{\"nd\":1}", name, 4);
    server->storeObject(name.toStdString(), "{\"nd\":0}");
    map->baseHash = md5("{\"nd\":0}");
    server->clearRequestLog();
    shelf->uploadFile(map);
    ASSERT_TRUE(waitFor([&] { return map->transferStatus == 0 && !hub.callsOf("updateUserStoreInfo").isEmpty(); }));
    EXPECT_EQ(server->objectBytes(name.toStdString()), std::optional<std::string>("{\"nd\":1}"));
    EXPECT_EQ(map->baseHash, md5("{\"nd\":1}"));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(ShelfTransfersTest, DownloadShowsWaitingThenProgressThenRedraws) {
    const QString name = remoteBook();
    FileEntity* item = FileUIService::FileEBookMap->value(41);
    shelf->showUserFileShelf(2);
    ShelfTile* shown = tile(41);
    ASSERT_FALSE(shown->downLoadButton()->isHidden());
    QList<int> moving;
    QObject::connect(shown->progressBar(), &QProgressBar::valueChanged, shelf.get(),
                     [&](int value) {
                         if (value > 0) moving << item->transferStatus;
                     });
    hub.calls.clear();
    shelf->downLoad(item);
    EXPECT_EQ(item->transferStatus, 6);
    EXPECT_EQ(shown->statusLabel()->text(), QStringLiteral("等待下载"));
    EXPECT_TRUE(shown->downLoadButton()->isHidden());
    ASSERT_TRUE(waitFor([&] { return item->isDownLoad == 1 && item->transferStatus == 0; }));
    for (int state : moving) EXPECT_EQ(state, 8);
    QCoreApplication::processEvents();
    // Redrawn from the selection: the tile now offers nothing to download.
    EXPECT_TRUE(tile(41)->downLoadButton()->isHidden());
    EXPECT_TRUE(QFile::exists(libraryFile("reader/bp/" + name)));
}

TEST_F(ShelfTransfersTest, FailedDownloadTellsWhyAndLeavesNoFile) {
    FileEntity* item = cached(42, "Missing book", 5, 2, 0, 1);
    item->bookPath = "reader/bp//" + md5("absent") + ".epub";
    shelf->showUserFileShelf(2);
    const QStringList before = libraryFiles();
    shelf->downLoad(item);
    ASSERT_TRUE(waitFor([&] { return item->transferStatus == 7; }));
    ShelfTile* shown = tile(42);
    EXPECT_EQ(shown->statusLabel()->text(), QStringLiteral("下载失败"));
    EXPECT_FALSE(shown->downLoadButton()->isHidden());
    EXPECT_TRUE(shown->progressBar()->isHidden());
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().startsWith(QStringLiteral("Missing book  下载失败,\n 原因 : ")));
    EXPECT_GT(messages().first().size(), QStringLiteral("Missing book  下载失败,\n 原因 : ").size());
    EXPECT_EQ(libraryFiles(), before);
}

// Another user's saved map and stored book stay theirs whatever this user's
// application uploads under their names, by the road a map's save takes and a
// book's tile: it has nothing but the upload tokens the API issues for this
// user's own books, and no key of the store is in its settings or files. Its
// own map still goes up.
TEST_F(ShelfTransfersTest, AnotherUsersMapAndBookSurviveUploadsUnderTheirNames) {
    const standin::SeededUser other = server->createUser("13800000009", "secret-9");
    const std::string othersMapName = std::to_string(other.uid) + "_1700000000000.mindz";
    const QByteArray othersBook = epub("Theirs");
    const std::string othersBookName = md5(othersBook).toStdString() + ".epub";
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{othersMapName, "{\"nd\":\"theirs\"}"},
                                      {othersBookName, othersBook.toStdString()}}) {
        server->storeObject(name, bytes);
        standin::BookSeed seed;
        seed.bookPath = "reader/bp//" + name;
        seed.objectName = name;
        server->createBook(other.uid, seed);
    }

    FileEntity* map = localBook("{\"nd\":\"mine\"}", QString::fromStdString(othersMapName), 4);
    FileEntity* book = localBook(epub("Mine"), QString::fromStdString(othersBookName));
    for (FileEntity* item : {map, book}) {
        shelf->uploadFile(item);
        ASSERT_TRUE(waitFor([&] { return item->transferStatus == 4; })) << item->bookPath.toStdString();
    }
    EXPECT_EQ(server->objectBytes(othersMapName), "{\"nd\":\"theirs\"}");
    EXPECT_EQ(server->objectBytes(othersBookName), othersBook.toStdString());

    FileEntity* mine = localBook("{\"nd\":\"mine\"}", QString::number(user.uid) + "_1700000000001.mindz", 4);
    shelf->uploadFile(mine);
    ASSERT_TRUE(waitFor([&] { return mine->transferStatus == 0 || mine->transferStatus == 4; }));
    EXPECT_EQ(mine->transferStatus, 0) << messages().join('|').toStdString();

    const QByteArray secret = QByteArray::fromStdString(server->kitKeys().secretKey);
    for (const QString& folder : {QDir::homePath(), library.path(), QFileInfo(database.path()).path()}) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            EXPECT_FALSE(file.open(QIODevice::ReadOnly) && file.readAll().contains(secret)) << file.fileName().toStdString();
        }
    }
}

TEST_F(ShelfTransfersTest, ProgressTable) {
    FileEntity* shownItem = cached(51, "shown", 5, 2, 1, 0);
    FileEntity* elsewhere = cached(52, "elsewhere", 5, 3, 1, 0);
    shelf->showUserFileShelf(2);
    ShelfTile* shown = tile(51);
    struct Case {
        qint64 done, total;
        bool visible;
        int value;
        const char* text;
    } cases[] = {
        {0, 0, false, 0, ""},  // no total: nothing changes
        {5, 100, true, 20, " 20.0%"},
        {50, 100, true, 50, " 50.0%"},
        {999, 1000, true, 99, " 99.9%"},
    };
    for (const Case& c : cases) {
        shelf->upLoadProgress(c.done, c.total, shownItem);
        EXPECT_EQ(shownItem->transferStatus, 3);
        EXPECT_EQ(!shown->progressBar()->isHidden(), c.visible) << c.done;
        if (!c.visible) continue;
        EXPECT_EQ(shown->progressBar()->value(), c.value) << c.done;
        EXPECT_EQ(shown->progressBar()->text(), QString(c.text)) << c.done;
        EXPECT_TRUE(shown->upLoadButton()->isHidden());
        EXPECT_TRUE(shown->statusLabel()->isHidden());
    }
    // Without a tile on screen only the state changes.
    shelf->downLoadProgress(10, 100, elsewhere);
    EXPECT_EQ(elsewhere->transferStatus, 8);
    EXPECT_FALSE(shelf->tileOf(52));
}

TEST_F(ShelfTransfersTest, ADownloadKeepsItsBookThroughTheSyncThatDeletesIt) {
    const QString name = remoteBook();
    FileEntity* item = FileUIService::FileEBookMap->value(41);
    deletedElsewhereDuring(item, "/" + name.toStdString(), [&] { shelf->downLoad(item); });
}

TEST_F(ShelfTransfersTest, AnUploadKeepsItsBookThroughTheSyncThatDeletesIt) {
    FileEntity* item = localBook("deleted while uploading");
    deletedElsewhereDuring(item, "/doc/sevenfile/v1/exists", [&] { shelf->uploadFile(item); });
}

// A click on an item that is only in the cloud fetches it, with its progress
// on the tile, and opens it once the download ends: a book in a reading
// window, a map in its editor. A second click meanwhile starts no second
// download; a download the server refuses says why and opens nothing.
TEST_F(ShelfTransfersTest, AClickOnACloudOnlyItemOpensItAfterItsDownload) {
    static bool engine = false;
    if (!engine) {
        ReaderInitService::initReaderObject();
        ReaderInitService::initTheme();
        engine = true;
    }
    remoteBook();
    FileEntity* book = FileUIService::FileEBookMap->value(41);
    const QString mapName = QString::number(user.uid) + "_1700000000009.mindz";
    MindNode root(-1);
    root.id = 1;
    root.text = QStringLiteral("Cloud plan");
    root.orientation = MindNode::Root;
    root.rect = QRect(400, 300, 130, 50);
    const QString written = QString::fromStdString(serverFolder.path()) + "/" + mapName;
    ASSERT_TRUE(MindNodeFileService(written, &root).saveToFile());
    storeHeldObject(mapName, read(written));
    FileEntity* map = cached(43, "Cloud plan", 4, 2, 0, 1);
    map->bookPath = "reader/bp//" + mapName;
    shelf->showUserFileShelf(2);
    bool progressShown = false;
    QObject::connect(tile(41)->progressBar(), &QProgressBar::valueChanged, shelf.get(),
                     [&](int value) { progressShown = progressShown || value > 0; });

    shelf->runReader(book);
    EXPECT_EQ(book->transferStatus, 6);
    EXPECT_EQ(tile(41)->statusLabel()->text(), QStringLiteral("等待下载"));
    shelf->runReader(book);
    ASSERT_TRUE(waitFor([&] { return hub.openedReaders.contains(41); }));
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(book->isDownLoad, 1);
    EXPECT_TRUE(progressShown);
    int fetches = 0;
    for (const auto& request : server->requestLog()) fetches += request.service == "resource";
    EXPECT_EQ(fetches, 1);

    shelf->runReader(map);
    ASSERT_TRUE(waitFor([&] { return hub.openedReaders.contains(43); }));
    MindWidget* window = hub.openedReaders.value(43)->findChild<MindWidget*>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getNodeService()->getMindNodeRoot()->text, QStringLiteral("Cloud plan"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();

    FileEntity* missing = cached(44, "Missing book", 5, 2, 0, 1);
    missing->bookPath = "reader/bp//" + md5("absent") + ".epub";
    shelf->runReader(missing);
    ASSERT_TRUE(waitFor([&] { return missing->transferStatus == 7; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(hub.openedReaders.contains(44));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().startsWith(QStringLiteral("Missing book  下载失败,\n 原因 : ")));

    for (long long id : hub.openedReaders.keys()) {
        hub.openedReaders.value(id)->close();
        hub.removeCurrentOpenedReader(id);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
