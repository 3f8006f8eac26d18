#include "app/foundation/window/Dialog.h"
#include "library/cache/FileType.h"
#include "library/cache/FileUIService.h"
#include "library/db/BookBatch.h"
#include "library/db/BookDatabase.h"
#include "mindmap/file/MindNodeFileService.h"
#include "mindmap/model/MindNode.h"
#include "shell/shelf/ShelfFontFiles.h"
#include "tests/shell/shelf/ShelfFixture.h"
#include "tests/support/Corpus.h"

#include "reader/engine/local/ReaderInitService.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// Opening items from the shelf: the click's table, reading windows through
// the settings job, mind-map windows, and raising what is already open.
class ShelfOpeningTest : public ShelfFixture {
protected:
    void SetUp() override {
        static bool engine = false;
        if (!engine) {
            ReaderInitService::initReaderObject();
            ReaderInitService::initTheme();
            engine = true;
        }
        ShelfFixture::SetUp();
    }
    void TearDown() override {
        pool.waitForDone();
        QCoreApplication::processEvents();
        for (long long id : hub.openedReaders.keys()) {
            hub.openedReaders.value(id)->close();
            hub.removeCurrentOpenedReader(id);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShelfFixture::TearDown();
    }

    // A book of the corpus in the library folder, cached as a signed-in item.
    FileEntity* storedBook(int bookId, const std::string& corpusName, const QString& fileName) {
        const std::string path = Corpus::book(corpusName);
        if (path.empty()) return nullptr;
        QFile::copy(QString::fromStdString(path), libraryFile(QStringLiteral("reader/bp/") + fileName));
        FileEntity* item = cached(bookId, QStringLiteral("manual"));
        item->bookPath = QStringLiteral("/reader/bp//") + fileName;
        return item;
    }

    int registrations() const { return hub.callsOf(QStringLiteral("saveCurrentOpenedReader")).size(); }
};

TEST_F(ShelfOpeningTest, AClickOnEachKindOfItem) {
    FileEntity* font = cached(1, QStringLiteral("字体"), 2);
    FileEntity* image = cached(2, QStringLiteral("图片"), 3);
    FileEntity* elsewhere = cached(3, QStringLiteral("别处"), 5, 1, 0, 0);
    elsewhere->source = QStringLiteral("ANDROID_PHONE");
    FileEntity gone;
    gone.bookId = 99;

    shelf->runReader(font);
    shelf->runReader(image);
    shelf->runReader(elsewhere);
    shelf->runReader(&gone);
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("无法阅读的文件!!"), QStringLiteral("无法阅读的文件!!"),
                                       QStringLiteral("书没有上传，是在Android设备上添加的, 请到Android设备上上传这本书!!")}));
    EXPECT_EQ(registrations(), 0);
}

// A book that is in the cloud but not on this machine is fetched.
TEST_F(ShelfOpeningTest, ACloudOnlyBookStartsItsDownload) {
    FileEntity* cloud = cached(4, QStringLiteral("云端"), 5, 1, 0, 1);
    shelf->runReader(cloud);
    EXPECT_EQ(cloud->transferStatus, 6);
    EXPECT_TRUE(messages().isEmpty());
    pool.waitForDone();
    QCoreApplication::processEvents();
}

TEST_F(ShelfOpeningTest, TheAddTileForTheGuest) {
    signOut();
    FileEntity addTile;
    addTile.bookId = FileUIService::PlaceholderBookId;
    QList<FileEntity*> three{nullptr, nullptr, nullptr};
    *FileUIService::GuestBookList = three;
    shelf->runReader(&addTile);
    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_EQ(presenter.shown[0].kind, QStringLiteral("open"));

    FileUIService::GuestBookList->append(nullptr);
    shelf->runReader(&addTile);
    EXPECT_EQ(presenter.shown.size(), 1);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("注册/登录后才能添加更多图书!!")});
    FileUIService::GuestBookList->clear();
}

TEST_F(ShelfOpeningTest, AnOpenItemIsRaisedNotOpenedAgain) {
    FileEntity* book = cached(5, QStringLiteral("已开"), 5);
    QDialog open;
    open.show();
    open.setWindowState(Qt::WindowMinimized);
    shelf->saveCurrentOpenedReader(5, &open);
    shelf->runReader(book);
    EXPECT_EQ(open.windowState(), Qt::WindowNoState);
    EXPECT_EQ(registrations(), 0);
    EXPECT_TRUE(hub.callsOf(QStringLiteral("saveRecentRead")).isEmpty());
    shelf->forgetOpenedReader(5);
}

// The settings load first, then the reading dialog is registered under the
// book's id; a second click meanwhile opens nothing more.
TEST_F(ShelfOpeningTest, AnEpubOpensInAReadingWindow) {
    FileEntity* book = storedBook(6, "live-manual-en.epub", QStringLiteral("0123456789abcdef0123456789abcdef.epub"));
    if (!book) GTEST_SKIP() << "corpus missing";
    shelf->runReader(book);
    shelf->runReader(book);
    ASSERT_TRUE(waitFor([&] { return hub.openedReaders.contains(6); }));
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(registrations(), 1);
    EXPECT_EQ(hub.callsOf(QStringLiteral("saveRecentRead")).size(), 1);
    QDialog* dialog = hub.openedReaders.value(6);
    EXPECT_GE(dialog->minimumWidth(), 1130);
    EXPECT_GE(dialog->minimumHeight(), 600);
    EXPECT_TRUE(dialog->isVisible());
}

// The start-up's idle drawing ends at the click that opens a book, not once
// its settings have loaded: its turns would share the UI thread with the open.
TEST_F(ShelfOpeningTest, ABooksClickEndsTheIdleDrawing) {
    FileEntity* book = storedBook(7, "live-manual-en.epub", QStringLiteral("0123456789abcdef0123456789abcde7.epub"));
    if (!book) GTEST_SKIP() << "corpus missing";
    QWidget window;
    ReaderInitService::warmUpDrawingWhenIdle(QStringLiteral("DejaVu Sans"), &window);
    window.show();
    const QPointer<QTimer> drawing = window.findChild<QTimer*>();
    ASSERT_TRUE(waitFor([&] { return drawing && drawing->isActive(); }));

    shelf->runReader(book);
    EXPECT_TRUE(!drawing || !drawing->isActive());
    ASSERT_TRUE(waitFor([&] { return hub.openedReaders.contains(7); }));
}

// A new map opens under -1; while it is open the button raises it.
TEST_F(ShelfOpeningTest, ANewMapIsRegisteredAndRaised) {
    shelf->newMind();
    ASSERT_TRUE(hub.openedReaders.contains(-1));
    QDialog* map = hub.openedReaders.value(-1);
    EXPECT_TRUE(map->isVisible());
    // The application's hub registers with the shelf.
    shelf->saveCurrentOpenedReader(-1, map);
    shelf->newMind();
    EXPECT_EQ(registrations(), 1);
    shelf->forgetOpenedReader(-1);
}

TEST_F(ShelfOpeningTest, TheReadingWindowFindsTheUsersFontsInsideTheLibraryOnly) {
    const QString stem = QStringLiteral("0123456789abcdef0123456789abcdef");
    std::vector<std::unique_ptr<FileEntity>> rows;
    BookBatch batch;
    for (const QString& stored : {QStringLiteral("reader/bp/") + stem + ".ttf", QStringLiteral("/etc/passwd.ttf")}) {
        auto row = std::make_unique<FileEntity>();
        row->bookId = int(rows.size()) + 1;
        row->userId = hub.user.userId;
        row->bookType = int(FileType::Font);
        row->bookPath = stored;
        batch.saved.append(row.get());
        rows.push_back(std::move(row));
    }
    ASSERT_TRUE(BookDatabase().applyBatch(batch));

    ShelfFontFiles files;
    const QList<FileEntity*> fonts = files.loadUserFonts(hub.user.userId);
    ASSERT_EQ(fonts.size(), 1);
    EXPECT_EQ(QDir(files.libraryFolder()).filePath(fonts[0]->bookPath), libraryFile("reader/bp/" + stem + ".ttf"));
    qDeleteAll(fonts);
}

// The guest deletes a map from the shelf while its window is open: the window
// keeps the item until it closes, and the item goes with the window.
TEST_F(ShelfOpeningTest, AGuestsMapDeletedWhileItsWindowIsOpen) {
    signOut();
    MindNode root(-1);
    root.id = 1;
    root.text = QStringLiteral("Guest plan");
    root.orientation = MindNode::Root;
    root.rect = QRect(400, 300, 130, 50);
    ASSERT_TRUE(MindNodeFileService(libraryFile(QStringLiteral("reader/bp/-1_1.mindz")), &root).saveToFile());
    auto* map = new FileEntity();
    map->userId = User::NoneLoginUserId;
    map->bookId = -11;
    map->bookName = QStringLiteral("Guest plan");
    map->bookType = int(FileType::MindMap);
    map->bookPath = QStringLiteral("reader/bp//-1_1.mindz");
    map->isDownLoad = 1;
    FileUIService::GuestBookList->append(map);
    FileUIService::GuestBookMap->insert(map->bookId, map);
    QPointer<FileEntity> kept(map);

    shelf->runReader(map);
    QPointer<QDialog> dialog = hub.openedReaders.value(-11);
    ASSERT_TRUE(dialog);
    presenter.answerYes = true;
    shelf->deleteLocalBook(map);
    EXPECT_FALSE(FileUIService::GuestBookMap->contains(-11));
    ASSERT_TRUE(kept) << "freed under its window";

    // Under ASan, a close through the freed item stops the test here.
    EXPECT_TRUE(dialog->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
    EXPECT_FALSE(kept);
    EXPECT_TRUE(hub.openedReaders.isEmpty());
}
