#pragma once

#include "account/config/UserConfigService.h"
#include "account/user/UserService.h"
#include "app/foundation/http/BusinessService.h"
#include "app/foundation/record/User.h"
#include "hub/AppService.h"
#include "library/cache/FileUIService.h"
#include "library/job/BookSyncService.h"
#include "library/request/FileEntityService.h"
#include "shell/shelf/FileShelfUIService.h"
#include "shell/shelf/ShelfGrid.h"
#include "shell/shelf/ShelfTile.h"
#include "tests/library/import/ImportFixture.h"
#include "tests/support/qt/BackgroundWork.h"
#include "tests/support/qt/FakeHub.h"
#include "tests/support/qt/RecordingPresenter.h"

#include <QScrollArea>
#include <QSplitter>
#include <QThreadPool>

#include <memory>

// The shelf pane in a splitter 1000 x 800 on a recording hub, with the
// library tables and caches, a stand-in server and one signed-in user (or the
// guest, after signOut()). Items made with `cached` belong to the caches.
class ShelfFixture : public ImportFixture {
protected:
    FakeHub hub;
    RecordingPresenter presenter;
    QThreadPool pool;
    std::unique_ptr<AppService> services;
    std::unique_ptr<QSplitter> splitter;
    std::unique_ptr<FileShelfUIService> shelf;
    QWidget* panel = nullptr;
    std::unique_ptr<UserConfigService> syncSettings;
    bool synced = false;

    void SetUp() override {
        ImportFixture::SetUp();
        signIn();
        AppService::Parts parts;
        parts.pool = &pool;
        services = std::make_unique<AppService>(parts);
        splitter = std::make_unique<QSplitter>();
        splitter->resize(1000, 800);
        shelf = std::make_unique<FileShelfUIService>(services.get(), &hub);
        panel = shelf->initFileShelfWidget(splitter.get());
        shelf->updateTheme();
        splitter->show();
        QCoreApplication::processEvents();
        // From here on a resize of the pane redraws the selected category.
        shelf->toLoginUI();
    }
    void TearDown() override {
        pool.waitForDone();
        // As the application's end does: a request still running reports to
        // the shelf (which frees what it handed the request's job) before the
        // shelf goes. A report is several queued calls, posted one by one.
        BusinessService::waitForRequests();
        QCoreApplication::processEvents();
        syncSettings.reset();
        shelf.reset();
        splitter.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UserService::USER->userId = User::NoneLoginUserId;
        UserService::USER->userToken.clear();
        ImportFixture::TearDown();
    }

    void signIn() {
        hub.login = true;
        hub.user.userId = QString::number(user.uid);
        hub.user.userToken = token;
        UserService::USER->userId = hub.user.userId;
        UserService::USER->userToken = token;
    }
    void signOut() {
        hub.login = false;
        hub.user.userId = User::NoneLoginUserId;
        hub.user.userToken.clear();
        UserService::USER->userId = User::NoneLoginUserId;
        UserService::USER->userToken.clear();
    }

    // A signed-in user's item in the caches.
    FileEntity* cached(int bookId, const QString& name, int type = 5, int categoryId = 1, int isDownLoad = 1,
                       int isUpLoad = 1, const QString& md5FileName = QString()) {
        auto* item = new FileEntity();
        item->userId = hub.user.userId;
        item->bookId = bookId;
        item->bookName = name;
        item->bookType = type;
        item->categoryId = categoryId;
        item->isDownLoad = isDownLoad;
        item->isUpLoad = isUpLoad;
        item->md5FileName = md5FileName;
        FileUIService::addToCache(item, false);
        return item;
    }
    // A book of the user with its library file, its row and its record on the
    // server, in category 2.
    FileEntity* serverBook(const QString& name, const QByteArray& bytes, int type = 6,
                           const QString& fileName = QString(), int isUpLoad = 1) {
        const QString file = fileName.isEmpty() ? md5(bytes) + (type == 6 ? ".txt" : ".epub") : fileName;
        QFile out(libraryFile("reader/bp/" + file));
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.close();
        standin::BookSeed seed;
        seed.bookName = name.toStdString();
        seed.fileType = type;
        seed.bookPath = ("reader/bp//" + file).toStdString();
        seed.md5FileName = md5(bytes).toStdString();
        FileEntity* item = cached(int(server->createBook(user.uid, seed)), name, type, 2, 1, isUpLoad, md5(bytes));
        item->bookPath = "reader/bp//" + file;
        FileEntityService::saveBook(item);
        return item;
    }
    // A cover as the import stores it: a JPEG named by an MD5 in the
    // thumbnail folder. Returns its stored path.
    QString storedCover(const QByteArray& seed) {
        const QString name = md5(seed) + ".jpg";
        QFile cover(libraryFile("reader/btp/" + name));
        EXPECT_TRUE(cover.open(QIODevice::WriteOnly));
        cover.write(jpeg(300, 400));
        return "reader/btp//" + name;
    }
    QList<FileEntity*>* group(int categoryId) const {
        return FileUIService::FileEBookCategoryGroupMap->value(categoryId);
    }
    ShelfTile* tile(int bookId) const { return shelf->tileOf(bookId); }
    // The ids the grid shows, in order, as its tiles are placed.
    QList<int> shownIds() const {
        QList<ShelfTile*> tiles = shelf->grid()->boundTiles();
        std::sort(tiles.begin(), tiles.end(), [](ShelfTile* a, ShelfTile* b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
        QList<int> ids;
        for (ShelfTile* tile : tiles) ids << tile->item()->bookId;
        return ids;
    }
    // Starts the book sync with a reply that reports the item deleted (on
    // another device). With settle it runs until the shelf is drawn again and
    // the caches have let the item go, as the hub's sync chain does; without,
    // it waits (running no events) until the reply is handled and its work for
    // this thread queued behind what was queued before, which needs every
    // other request to end.
    void syncDeleted(const FileEntity* item, bool settle) {
        server->scriptFault("/api/book/v1/sync",
                            standin::Fault::body(R"({"statusCode":900,"msg":"成功","data":[{"bookId":)"
                                                     + std::to_string(item->bookId) + R"(,"categoryId":)"
                                                     + std::to_string(item->categoryId)
                                                     + R"(,"isDel":true,"updateDate":200}]})",
                                                 1));
        if (!syncSettings) {
            syncSettings = std::make_unique<UserConfigService>();
            syncSettings->init(hub.user.userId);
        }
        synced = false;
        auto* job = new BookSyncService(syncSettings.get());
        QObject::connect(job, &BookSyncService::syncBookFinish, shelf.get(), [this] {
            shelf->showUserFileShelf();
            synced = true;
        });
        pool.start(job);
        if (!settle) {
            pool.waitForDone();
            BackgroundWork::waitForDone();
            return;
        }
        ASSERT_TRUE(waitFor([this] { return synced; }));
        // The sync frees what it retired after the finish signal's slots.
        QCoreApplication::processEvents();
    }

    QStringList messages() const {
        QStringList texts;
        for (const FakeHub::Call& call : hub.callsOf(QStringLiteral("showMessage")))
            texts << call.arguments.value(0).toString();
        return texts;
    }
};
