#include "app/foundation/record/Category.h"
#include "library/cache/FileTypeService.h"
#include "library/import/BookGuestBookService.h"
#include "library/request/FileEntityService.h"
#include "mindmap/window/MindDialogBuilder.h"
#include "mindmap/window/MindWidget.h"
#include "tests/shell/shelf/ShelfFixture.h"

#include <QDialog>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

// Adding files: the duplicate prompt, the guest shelf and its limit, the
// signed-in import, the guest's books handed to the user, new mind maps.
class ShelfAddingTest : public ShelfFixture {
protected:
    void SetUp() override {
        ShelfFixture::SetUp();
        Category::SystemDefaultCategoryId = int(server->defaultCategory(user.uid));
    }
    QString text(const QString& name, const QByteArray& content) { return source(name, content); }
    int bookRequests() const {
        int count = 0;
        for (const auto& request : server->requestLog()) count += request.path == "/api/book/v1/add/batch";
        return count;
    }
    // Adds the files to the guest shelf and waits for them.
    void guestAdds(const QStringList& paths) {
        const int before = FileUIService::GuestBookList->size();
        shelf->addBooks(paths);
        ASSERT_TRUE(waitFor([&] { return FileUIService::GuestBookList->size() > before || !messages().isEmpty(); }));
    }
};

TEST_F(ShelfAddingTest, DuplicatePromptNamesTheKnownFileAndAddsTheOthers) {
    const QString known = text("known.txt", "already on the shelf");
    const QString fresh = text("fresh.txt", "not yet on the shelf");
    cached(7, "known", 6, Category::SystemDefaultCategoryId, 1, 1, md5("already on the shelf"));
    hub.currentCategoryId = -1;
    hub.recentSelected = true;

    presenter.answerYes = false;
    presenter.openAnswer = QStringList{known, fresh};
    shelf->showFileDialog();
    ASSERT_TRUE(waitFor([&] { return !presenter.shown.isEmpty() && presenter.shown.last().kind == "question"; }));
    EXPECT_TRUE(presenter.shown.last().text.contains("known.txt"));
    EXPECT_FALSE(presenter.shown.last().text.contains("fresh.txt"));
    EXPECT_TRUE(presenter.shown.last().text.endsWith(QStringLiteral(" \n 是否继续 ？")));
    EXPECT_EQ(presenter.shown.last().title, QStringLiteral("温馨提示"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(hub.callsOf("startLoading").isEmpty());

    // Yes: only the fresh file, into the default category since the recent list is selected.
    presenter.answerYes = true;
    shelf->addFilesCommon({known, fresh});
    ASSERT_TRUE(waitFor([&] { return !hub.callsOf("stopLoading").isEmpty(); }));
    EXPECT_EQ(hub.callsOf("startLoading").size(), 1);
    EXPECT_EQ(bookRequests(), 1);
    FileEntity* added = FileUIService::FileMD5Map->value(md5("not yet on the shelf"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->categoryId, Category::SystemDefaultCategoryId);
    EXPECT_EQ(hub.callsOf("showDefaultCategoryBooks").size(), 1);

    // Only known files and Yes: nothing to add.
    hub.calls.clear();
    shelf->addFilesCommon({known});
    ASSERT_TRUE(waitFor([&] { return presenter.shown.size() >= 3; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(hub.callsOf("startLoading").isEmpty());
    EXPECT_EQ(bookRequests(), 1);
}

TEST_F(ShelfAddingTest, CancelledDialogAddsNothing) {
    presenter.openAnswer.clear();
    shelf->showFileDialog();
    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_EQ(presenter.shown.first().kind, QStringLiteral("open"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(hub.calls.isEmpty() || hub.callsOf("startLoading").isEmpty());
}

// The dialog's type list is named, in the application's language, for what
// it lists, and lists only kinds of file the shelf adds.
TEST_F(ShelfAddingTest, TheDialogsTypeListNamesAndListsWhatTheShelfAdds) {
    shelf->showFileDialog();
    ASSERT_EQ(presenter.shown.size(), 1);
    const QString filter = presenter.shown.first().filter;
    const QRegularExpressionMatch list =
        QRegularExpression(QStringLiteral("^电子书、字体和图片 \\(([^()]+)\\)$")).match(filter);
    ASSERT_TRUE(list.hasMatch()) << filter.toStdString();
    QSet<int> kinds;
    for (const QString& pattern : list.captured(1).split(QLatin1Char(' '))) {
        ASSERT_TRUE(pattern.startsWith(QStringLiteral("*."))) << pattern.toStdString();
        const int kind = FileTypeService::getBookType(QStringLiteral("book") + pattern.mid(1));
        EXPECT_NE(kind, int(FileType::Other)) << pattern.toStdString();
        kinds << kind;
    }
    EXPECT_EQ(kinds, (QSet<int>{int(FileType::Epub), int(FileType::Txt), int(FileType::Font), int(FileType::Image)}));
}

TEST_F(ShelfAddingTest, SignedInAddGoesToTheCurrentCategoryAndFailureStopsLoading) {
    const QString path = text("current.txt", "for the current category");
    const int current = int(server->createCategory(user.uid, "Current"));
    hub.currentCategoryId = current;
    shelf->addBooks({path});
    ASSERT_TRUE(waitFor([&] { return !hub.callsOf("stopLoading").isEmpty(); }));
    ASSERT_TRUE(FileUIService::FileMD5Map->value(md5("for the current category")));
    EXPECT_EQ(FileUIService::FileMD5Map->value(md5("for the current category"))->categoryId, current);
    EXPECT_EQ(hub.callsOf("showUserFileShelf").size(), 1);

    hub.calls.clear();
    server->scriptFault("/api/book/v1/add/batch", standin::Fault::status(1001, "refused here", 1));
    shelf->addBooks({text("second.txt", "refused by the server")});
    ASSERT_TRUE(waitFor([&] { return !hub.callsOf("stopLoading").isEmpty(); }));
    EXPECT_EQ(hub.callsOf("startLoading").size(), 1);
    EXPECT_EQ(messages().size(), 1);
    EXPECT_TRUE(hub.callsOf("showUserFileShelf").isEmpty());
}

// The case ends with the add's request still under way: its report still
// reaches the shelf, which frees the job's item list (the leak check judges).
TEST_F(ShelfAddingTest, AnAddStillUnderWayWhenTheCaseEndsIsSettledBeforeTheShelfGoes) {
    server->scriptFault("/api/book/v1/add/batch", standin::Fault::delay(300, 1));
    shelf->addBooks({text("late.txt", "answered after the case")});
    EXPECT_EQ(hub.callsOf("startLoading").size(), 1);
}

TEST_F(ShelfAddingTest, GuestShelfHoldsThreeBooksAndRefusesItsOwnFileTwice) {
    signOut();
    shelf->showGuestFiles();
    const QString one = text("one.txt", "guest one");
    guestAdds({one, text("two.txt", "guest two")});
    EXPECT_EQ(FileUIService::GuestBookList->size(), 3);  // two books and the add tile
    EXPECT_EQ(shownIds().size(), 3);

    // Two more would make four books: the whole choice is refused.
    shelf->addBooks({text("three.txt", "guest three"), text("four.txt", "guest four")});
    EXPECT_EQ(messages(), QStringList{QStringLiteral("注册/登录后 才能添加更多图书 !!")});
    EXPECT_EQ(FileUIService::GuestBookList->size(), 3);

    // The same file again is refused, and the reason shown.
    hub.calls.clear();
    shelf->addBooks({one});
    ASSERT_TRUE(waitFor([&] { return !messages().isEmpty(); }));
    EXPECT_EQ(FileUIService::GuestBookList->size(), 3);

    hub.calls.clear();
    guestAdds({text("three.txt", "guest three")});
    EXPECT_EQ(FileUIService::GuestBookList->size(), 4);
    shelf->addBooks({text("four.txt", "guest four")});
    EXPECT_EQ(messages(), QStringList{QStringLiteral("注册/登录后 才能添加更多图书 !!")});
}

TEST_F(ShelfAddingTest, GuestBooksGoToTheUserWhoSignsIn) {
    signOut();
    shelf->showGuestFiles();
    guestAdds({text("mine.txt", "the guest's own"), text("theirs.txt", "the user has this")});
    ASSERT_EQ(FileUIService::GuestBookList->size(), 3);
    signIn();
    cached(3, "theirs", 6, Category::SystemDefaultCategoryId, 1, 1, md5("the user has this"));

    // Without a default category nothing is sent.
    const int defaultId = Category::SystemDefaultCategoryId;
    Category::SystemDefaultCategoryId = -1;
    server->clearRequestLog();
    shelf->guestBooksToLoginUser();
    pool.waitForDone();
    EXPECT_EQ(bookRequests(), 0);
    Category::SystemDefaultCategoryId = defaultId;

    shelf->guestBooksToLoginUser();
    ASSERT_TRUE(waitFor([&] { return FileUIService::GuestBookList->isEmpty(); }));
    EXPECT_EQ(bookRequests(), 1);
    EXPECT_EQ(hub.callsOf("showUserFileShelf").size(), 1);
    // Only the book the user lacked was sent.
    for (const auto& request : server->requestLog()) {
        if (request.path != "/api/book/v1/add/batch") continue;
        EXPECT_EQ(json(request.body).value("param").toObject().value("bookList").toArray().size(), 1) << request.body;
    }
    ASSERT_TRUE(FileUIService::FileMD5Map->value(md5("the guest's own")));
    EXPECT_TRUE(rows(User::NoneLoginUserId).isEmpty());
    // The library file stays: it is the user's book now.
    FileEntity* handed = FileUIService::FileMD5Map->value(md5("the guest's own"));
    EXPECT_TRUE(QFile::exists(FileUIService::libraryFilePath(handed)));
}

TEST_F(ShelfAddingTest, NewMindMapIsAddedRecordedAndUploaded) {
    const QString name = QString::number(user.uid) + "_1700000000001.mindz";
    QFile file(libraryFile("reader/bp/" + name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"nd\":1}");
    file.close();
    FileEntity map;
    map.userId = hub.user.userId;
    map.bookId = 5;
    map.bookType = 4;
    shelf->addMindFile(&map);  // on the shelf already
    pool.waitForDone();
    EXPECT_EQ(bookRequests(), 0);

    map.bookId = -1;
    map.bookName = "Main Mind";
    map.bookPath = "reader/bp//" + name;
    map.categoryId = Category::SystemDefaultCategoryId;
    shelf->addMindFile(&map);
    ASSERT_TRUE(waitFor([&] { return !hub.callsOf("saveRecentRead").isEmpty(); }));
    EXPECT_EQ(bookRequests(), 1);
    EXPECT_TRUE(hub.callsOf("startLoading").isEmpty());
    EXPECT_TRUE(hub.callsOf("stopLoading").isEmpty());
    // The map goes up (here without cloud settings, so it fails) and reports on the same entity.
    ASSERT_TRUE(waitFor([&] { return map.transferStatus == 0 || map.transferStatus == 4; }));
}

// The shelf refuses a new map's add: the map stays on this device's shelf,
// marked as not added, and its window goes on with that item; its next save
// asks for the add again, which now goes through, and the item takes the
// server's id.
TEST_F(ShelfAddingTest, AFailedAddOfANewMapTellsItsWindow) {
    const QString name = QString::number(user.uid) + "_1700000000002.mindz";
    auto* map = new FileEntity();
    map->userId = hub.user.userId;
    map->bookId = -1;
    map->bookName = "Main Mind";
    map->bookType = 4;
    map->bookPath = "reader/bp//" + name;
    map->categoryId = Category::SystemDefaultCategoryId;
    MindWidget* window = MindDialogBuilder::open(map, FileOperationStatus::NewFile, libraryFile("reader/bp/" + name),
                                                 {&hub, &hub, &pool, QStringLiteral("Sans")});
    ASSERT_NE(window, nullptr);
    // The hub hands the window's add to the shelf, with the window's receiver.
    const auto saveAndAdd = [&] {
        const int before = hub.callsOf("addMindFile").size();
        window->startSave();
        ASSERT_TRUE(waitFor([&] { return hub.callsOf("addMindFile").size() > before; }));
        const FakeHub::Call add = hub.callsOf("addMindFile").last();
        shelf->addMindFile(static_cast<FileEntity*>(add.arguments[0].value<void*>()),
                           add.arguments[1].toString().toLatin1().constData(),
                           static_cast<QObject*>(add.arguments[2].value<void*>()));
    };

    server->scriptFault("/api/book/v1/add/batch", standin::Fault::status(500, "服务器忙", 1));
    saveAndAdd();
    ASSERT_TRUE(waitFor([&] { return FileUIService::isGuestBookId(window->getFileEntity()->bookId); }));
    pool.waitForDone();
    QCoreApplication::processEvents();
    FileEntity* kept = window->getFileEntity();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().startsWith(QStringLiteral("思维导图已保存在本机书架"))) << messages().first().toStdString();
    EXPECT_TRUE(messages().first().contains(QStringLiteral("服务器忙")));
    EXPECT_EQ(window->getStatus(), FileOperationStatus::OpenFile);
    EXPECT_EQ(FileUIService::FileEBookMap->value(kept->bookId), kept);
    EXPECT_EQ(kept->bookPath, "reader/bp//" + name);
    EXPECT_EQ(hub.openedReaders.value(kept->bookId), window->window());
    EXPECT_EQ(bookRequests(), 1);

    // The next save uploads, through the hub; the shelf adds the kept map first.
    window->startSave();
    ASSERT_TRUE(waitFor([&] { return !hub.callsOf("uploadFile").isEmpty(); }));
    shelf->uploadFile(kept);
    ASSERT_TRUE(waitFor([&] { return window->getFileEntity()->bookId >= 0; }));
    EXPECT_EQ(window->getFileEntity(), kept);
    EXPECT_EQ(FileUIService::FileEBookMap->value(kept->bookId), kept);
    EXPECT_EQ(bookRequests(), 2);
    ASSERT_TRUE(waitFor([&] { return kept->transferStatus == 0 || kept->transferStatus == 4; }));
    delete window->window();
    hub.openedReaders.clear();
}
