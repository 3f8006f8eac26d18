#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LabelWidget.h"
#include "app/foundation/widget/TextEdit.h"
#include "library/import/BookGuestBookService.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/stress/StressDBService.h"
#include "shell/shelf/FileNameEidtService.h"
#include "tests/shell/shelf/ShelfFixture.h"
#include "tests/support/qt/BackgroundWork.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>

#include <functional>

// Renames, deletions and copies against the stand-in server.
class ShelfEditsTest : public ShelfFixture {
protected:
    void rename(FileEntity* item, const QString& name) {
        FileNameEidtService* popup = shelf->renamePopup();
        shelf->fileNameDoubleClick(item->bookId, nullptr, nullptr);
        ASSERT_TRUE(popup->popup()->isVisible());
        popup->textEdit()->setPlainText(name);
        popup->okButton()->click();
        // The hub forwards its updateFile to the shelf.
        if (!hub.callsOf("updateFile").isEmpty()) shelf->updateFile(item);
    }
};

TEST_F(ShelfEditsTest, RenameUnchangedNewAndRefused) {
    FileEntity* item = serverBook("Old name", "rename me");
    shelf->showUserFileShelf(2);
    FileNameEidtService* popup = shelf->renamePopup();

    rename(item, "Old name");
    EXPECT_FALSE(popup->popup()->isVisible());
    EXPECT_TRUE(hub.callsOf("updateFile").isEmpty());
    EXPECT_TRUE(hub.callsOf("startLoading").isEmpty());

    const QString longName = QString(60, QLatin1Char('N'));
    rename(item, longName);
    EXPECT_EQ(tile(item->bookId)->nameLabel()->text(), longName);  // in full until the next redraw
    EXPECT_EQ(hub.callsOf("startLoading").size(), 1);
    ASSERT_TRUE(waitFor([&] { return hub.callsOf("stopLoading").size() == 1; }));
    EXPECT_EQ(item->bookName, longName);
    EXPECT_TRUE(messages().isEmpty());

    hub.calls.clear();
    server->scriptFault("/api/book/v1/edit", standin::Fault::status(1001, "no renaming today", 1));
    rename(item, "Refused name");
    EXPECT_EQ(tile(item->bookId)->nameLabel()->text(), QStringLiteral("Refused name"));
    ASSERT_TRUE(waitFor([&] { return hub.callsOf("stopLoading").size() == 1; }));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("no renaming today")});
    EXPECT_EQ(item->bookName, longName);
    EXPECT_NE(tile(item->bookId)->nameLabel()->text(), QStringLiteral("Refused name"));
}

TEST_F(ShelfEditsTest, RenamePopupDoesNotOpenForAGuestItem) {
    signOut();
    shelf->showGuestFiles();
    shelf->renamePopup()->show(nullptr, -11);
    shelf->fileNameDoubleClick(-11, nullptr, nullptr);
    EXPECT_EQ(shelf->renamePopup()->popup(), nullptr);
}

// The shelf's first screen makes no rename popup: the first rename makes it,
// styled as ever, over the tile, with the name to edit.
TEST_F(ShelfEditsTest, TheRenamePopupIsMadeByTheFirstRename) {
    FileEntity* item = serverBook("First name", "made late");
    shelf->showUserFileShelf(2);
    FileNameEidtService* popup = shelf->renamePopup();
    EXPECT_EQ(popup->popup(), nullptr);

    shelf->fileNameDoubleClick(item->bookId, nullptr, nullptr);
    ASSERT_NE(popup->popup(), nullptr);
    EXPECT_TRUE(popup->popup()->isVisible());
    EXPECT_EQ(popup->textEdit()->toPlainText(), QStringLiteral("First name"));
    // The OK button's green ground, left of its centred text.
    const QImage ok = popup->okButton()->grab().toImage();
    EXPECT_EQ(ok.pixelColor(4, ok.height() / 2), QColor(0x2E, 0xBE, 0x60));
}

TEST_F(ShelfEditsTest, DeleteTable) {
    FileEntity* everywhere = serverBook("Everywhere", "delete everywhere");
    FileEntity* kept = serverBook("Kept", "answer no");
    hub.currentCategoryId = 2;
    hub.recent = {kept, everywhere};
    shelf->showUserFileShelf(2);

    presenter.answerYes = false;
    shelf->deleteBook(kept);
    shelf->deleteLocalBook(kept);
    EXPECT_TRUE(hub.callsOf("startLoading").isEmpty());
    EXPECT_EQ(FileUIService::FileEBookMap->value(kept->bookId), kept);

    presenter.answerYes = true;
    QPointer<FileEntity> gone(everywhere);
    const int goneId = everywhere->bookId;
    shelf->deleteBook(everywhere);
    ASSERT_TRUE(waitFor([&] { return hub.callsOf("stopLoading").size() == 1; }));
    EXPECT_EQ(hub.callsOf("removeRecentRead").size(), 1);
    EXPECT_EQ(hub.callsOf("updateUserStoreInfo").size(), 1);
    EXPECT_FALSE(FileUIService::FileEBookMap->contains(goneId));
    EXPECT_FALSE(shownIds().contains(goneId));
    ASSERT_TRUE(waitFor([&] { return gone.isNull(); }));
    EXPECT_TRUE(messages().isEmpty());

    // Deleting here a book that is also in the cloud leaves it to download.
    hub.calls.clear();
    shelf->deleteLocalBook(kept);
    ASSERT_TRUE(waitFor([&] { return hub.callsOf("stopLoading").size() == 1; }));
    EXPECT_EQ(FileUIService::FileEBookMap->value(kept->bookId), kept);
    EXPECT_EQ(kept->isDownLoad, 0);
    EXPECT_FALSE(tile(kept->bookId)->downLoadButton()->isHidden());

    // A failure says why; the book stays.
    hub.calls.clear();
    server->scriptFault("/api/book/v1/del", standin::Fault::status(1001, "cannot delete", 1));
    shelf->deleteBook(kept);
    ASSERT_TRUE(waitFor([&] { return hub.callsOf("stopLoading").size() == 1; }));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("cannot delete")});
    EXPECT_EQ(FileUIService::FileEBookMap->value(kept->bookId), kept);
}

// A book that goes altogether takes the user's marks with it (the same file
// added again is a new book): the question says so; a copy deleted here of a
// book kept in the cloud keeps them, and so does another user's.
TEST_F(ShelfEditsTest, TheDeleteQuestionTellsOfTheMarksThatGoWithTheBook) {
    // As the reader's start makes it.
    ASSERT_TRUE(StressDBService().createTable());
    const auto mark = [this](FileEntity* item, int type, const QString& userId, int upload) {
        Stress row;
        row.stressType = type;
        row.userId = userId.toStdString();
        row.bookId = std::to_string(item->bookId);
        row.content = "the river";
        row.textStart->setPosition(0, 1, 10 + type);
        row.textEnd->setPosition(0, 1, 14 + type);
        row.upload = upload;
        ASSERT_TRUE(StressDBService().saveStress(&row));
    };
    const QString plain = QStringLiteral("真的删除吗 ?");
    const QString told = QStringLiteral("真的删除吗 ? 本书的 3 条标记和笔记将随书删除, 再次添加此书也不会恢复 !!");
    struct Case {
        const char* name;
        bool everywhere;
        int isUpLoad;
        bool marked;
        const QString& question;
    } cases[] = {{"delete everywhere, marked", true, 1, true, told},
                 {"delete everywhere, no marks", true, 1, false, plain},
                 {"delete the only copy here, marked", false, 0, true, told},
                 {"delete here a copy kept in the cloud, marked", false, 1, true, plain}};
    presenter.answerYes = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileEntity* item = serverBook(QString::fromLatin1(c.name), c.name, 6, QString(), c.isUpLoad);
        if (c.marked) {
            // A highlight, a note not yet sent, a bookmark; a deleted mark and another user's do not count.
            mark(item, StressHighlight, hub.user.userId, 1);
            mark(item, StressHighlightNote, hub.user.userId, 0);
            mark(item, StressBookmark, hub.user.userId, 1);
            mark(item, StressUnderline, QStringLiteral("999"), 1);
        }
        presenter.shown.clear();
        if (c.everywhere) {
            shelf->deleteBook(item);
        } else {
            shelf->deleteLocalBook(item);
        }
        ASSERT_EQ(1, presenter.shown.size());
        EXPECT_EQ(c.question, presenter.shown.first().text);
        EXPECT_EQ(FileUIService::FileEBookMap->value(item->bookId), item) << "answered no: kept";
    }
}

TEST_F(ShelfEditsTest, GuestDeletes) {
    signOut();
    shelf->showGuestFiles();
    shelf->addBooks({source("guest.txt", "a guest book")});
    ASSERT_TRUE(waitFor([&] { return FileUIService::GuestBookList->size() == 2; }));
    FileEntity* guest = FileUIService::GuestBookList->first();
    presenter.answerYes = true;
    shelf->deleteBook(guest);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("登录注册后才能操作 ！")});
    shelf->deleteLocalBook(guest);
    EXPECT_EQ(FileUIService::GuestBookList->size(), 1);
    EXPECT_EQ(shownIds(), QList<int>{FileUIService::PlaceholderBookId});
    EXPECT_TRUE(hub.callsOf("startLoading").isEmpty());
}

TEST_F(ShelfEditsTest, CopyPutsTheLibraryFileOnTheClipboard) {
    FileEntity* item = serverBook("Copied", "copy me");
    shelf->copyFile(item);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().first(), QUrl::fromLocalFile(FileUIService::libraryFilePath(item)));
    EXPECT_TRUE(data->urls().first().isLocalFile());
    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_EQ(presenter.shown.first().title, QStringLiteral("分享(复制)"));
    EXPECT_EQ(presenter.shown.first().text, QStringLiteral("文件已复制, 可任意处粘贴 !!"));

    // A path that leads out of the library is never copied.
    FileEntity* outside = cached(99, "outside", 6, 2);
    outside->bookPath = "../../../etc/passwd";
    QGuiApplication::clipboard()->clear();
    shelf->copyFile(outside);
    EXPECT_EQ(presenter.shown.size(), 1);
    const QMimeData* after = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(!after || after->urls().isEmpty());
}

// A map window's rename (updateFileAndShelf) goes without the main window's
// loading indicator, and its answer, accepted or refused, stops none.
TEST_F(ShelfEditsTest, AMapRenameStopsNoIndicatorItDidNotStart) {
    FileEntity* item = serverBook("Map", "a map", 4, QString::number(user.uid) + "_1.mindz");
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "accepted");
        hub.calls.clear();
        if (refused) server->scriptFault("/api/book/v1/edit", standin::Fault::status(300, "不能改名", 1));
        item->bookName = refused ? "Refused" : "Renamed";
        const qint64 before = item->times;
        shelf->updateFileAndShelf(item);
        // An accepted rename's reply gives the item the server's time of the change.
        ASSERT_TRUE(waitFor([&] { return refused ? !messages().isEmpty() : item->times != before; }));
        pool.waitForDone();
        QCoreApplication::processEvents();
        EXPECT_TRUE(hub.callsOf("startLoading").isEmpty());
        EXPECT_TRUE(hub.callsOf("stopLoading").isEmpty());
        if (!refused) {
            EXPECT_EQ(item->bookName, QStringLiteral("Renamed"));
            Owned<FileEntity> stored{rows(hub.user.userId)};
            ASSERT_EQ(stored.items.size(), 1);
            EXPECT_EQ(stored.items.first()->bookName, QStringLiteral("Renamed"));
            EXPECT_EQ(stored.items.first()->times, item->times);
            const standin::LoggedRequest edit = lastRequest();
            EXPECT_EQ(edit.path, "/api/book/v1/edit");
            EXPECT_EQ(edit.status, 200);
        }
    }
}

// The book is deleted on another device while an edit of it here waits for its
// answer. The sync's reply is handled first, so the caches give the item up
// before the edit ends; the edit still finds it, and it is freed once, after both.
TEST_F(ShelfEditsTest, AnEditEndsOnABookTheSyncDeletedMeanwhile) {
    const struct {
        const char* what;
        std::function<void(FileEntity*)> start;
    } edits[] = {
        {"delete everywhere", [this](FileEntity* item) { shelf->deleteBook(item); }},
        {"delete here, the only copy", [this](FileEntity* item) { shelf->deleteLocalBook(item); }},
        {"rename", [this](FileEntity* item) {
             item->bookName = QStringLiteral("Renamed");
             shelf->updateFile(item);
         }},
    };
    presenter.answerYes = true;
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.what);
        hub.calls.clear();
        FileEntity* item = serverBook(edit.what, edit.what, 5, QString(), 0);
        const int id = item->bookId;
        QPointer<FileEntity> kept(item);
        shelf->showUserFileShelf(2);
        syncDeleted(item, false);
        edit.start(item);
        pool.waitForDone();
        BackgroundWork::waitForDone();
        // Under ASan, the edit's end on the item the sync freed stops the test here.
        ASSERT_TRUE(waitFor([&] { return hub.callsOf("stopLoading").size() == 1 && kept.isNull(); }));
        EXPECT_TRUE(synced);
        EXPECT_FALSE(FileUIService::FileEBookMap->contains(id));
        EXPECT_FALSE(shownIds().contains(id));
        EXPECT_TRUE(messages().isEmpty());
    }
}
