#include "MindWindowFixture.h"
#include "tests/support/qt/MessageCapture.h"

#include <QFileInfo>

#include <thread>

TEST_F(MindWindow, BuilderRegistersTheWindowAndRefusesMapsItCannotOpen) {
    MindWidget* window = openNew();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(hub.openedReaders.value(-1), window->window());
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(window->getTitleLabel()->text(), "Main Mind");
    EXPECT_EQ(window->getScrollArea()->widget(), window);
    EXPECT_EQ(window->size(), QSize(MindWidget::CanvasSize, MindWidget::CanvasSize));
    EXPECT_EQ(window->window()->minimumSize(), QSize(1130, 600));
    // A new map's root is centred in the visible part of the canvas.
    const QSize visible = window->getScrollArea()->size();
    EXPECT_EQ(window->getNodeService()->getMindNodeRoot()->rect.topLeft(),
              QPoint(visible.width() / 2 - 65, visible.height() / 2 - 25));

    // A path outside the library (the guard gave nothing) builds no window.
    auto* outside = new FileEntity();
    EXPECT_EQ(MindDialogBuilder::open(outside, FileOperationStatus::NewFile, QString(), services()), nullptr);
    // A stored map that does not read is refused: a save would replace it with an empty map.
    QFile broken(mapPath("7_1.mindz"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a zip archive");
    broken.close();
    FileEntity item;
    item.bookId = 43;
    EXPECT_EQ(MindDialogBuilder::open(&item, FileOperationStatus::OpenFile, mapPath("7_1.mindz"), services()),
              nullptr);
    EXPECT_EQ(hub.openedReaders.size(), 1);
    ASSERT_EQ(count("showMessage"), 2);
    EXPECT_EQ(hub.callsOf("showMessage")[0].arguments[0].toString(), "思维导图文件不在书库中，无法打开!!");
    EXPECT_EQ(hub.callsOf("showMessage")[1].arguments[0].toString(), "思维导图文件无法读取!!");
}

TEST_F(MindWindow, StoredMapOpensItsFile) {
    MindWidget* window = openStored(4);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(hub.openedReaders.value(42), window->window());
    EXPECT_EQ(window->getTitleLabel()->text(), "Stored");
    EXPECT_EQ(window->getNodeViews()->labelCount(), 5);
    EXPECT_EQ(window->getNodeService()->getMindNodeRoot()->text, "Stored");
    EXPECT_FALSE(window->needsSave());
}

TEST_F(MindWindow, NewMapFirstSaveAddsItThenMovesTheWindowToItsId) {
    MindWidget* window = openNew();
    QPointer<QWidget> dialog = window->window();
    addBranch(window);
    EXPECT_TRUE(window->needsSave());
    window->startSave();
    waitForSaves();
    EXPECT_FALSE(window->needsSave());
    EXPECT_EQ(readMap(mapPath()).second, 1);
    // The add follows the write, with the window's receiver; the upload waits for it.
    ASSERT_EQ(count("addMindFile"), 1);
    EXPECT_EQ(count("uploadFile"), 0);
    EXPECT_EQ(count("updateLocalFile"), 0);
    EXPECT_EQ(window->getStatus(), FileOperationStatus::OpenFile);

    FileEntity* shelfEntry = reportAdd(77);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(window->getFileEntity(), shelfEntry);
    // Forgotten under -1 without being deleted, registered under the new id.
    EXPECT_EQ(hub.callsOf("forgetOpenedReader").value(0).arguments.value(0).toLongLong(), -1);
    EXPECT_EQ(count("removeCurrentOpenedReader"), 0);
    EXPECT_FALSE(hub.openedReaders.contains(-1));
    EXPECT_EQ(hub.openedReaders.value(77), dialog.data());
    EXPECT_EQ(count("saveRecentRead"), 1);
    ASSERT_EQ(count("uploadFile"), 1);
    EXPECT_GT(indexOf("uploadFile"), indexOf("saveCurrentOpenedReader"));
    EXPECT_EQ(hub.uploadedTexts, QStringList{"Main Mind"});

    // A second save updates the shelf entry and uploads once more; nothing is added.
    addBranch(window);
    window->startSave();
    waitForSaves();
    EXPECT_EQ(count("addMindFile"), 1);
    EXPECT_EQ(hub.callsOf("updateLocalFile").value(0).arguments.value(0).value<void*>(), shelfEntry);
    EXPECT_EQ(shelfEntry->isUpLoad, 0);
    EXPECT_EQ(count("uploadFile"), 2);
    EXPECT_EQ(readMap(mapPath()).second, 2);
    EXPECT_EQ(count("updateFileAndShelf"), 0);
}

TEST_F(MindWindow, SavesDuringTheAddWaitForIt) {
    MindWidget* window = openNew();
    addBranch(window);
    window->startSave();
    waitForSaves();
    addBranch(window);
    window->startSave();
    waitForSaves();
    // The map is not on the shelf yet: no second add, no update of an entry without an id, no upload.
    EXPECT_EQ(count("addMindFile"), 1);
    EXPECT_EQ(count("updateLocalFile"), 0);
    EXPECT_EQ(count("uploadFile"), 0);
    reportAdd(78);
    EXPECT_EQ(count("uploadFile"), 1);
    EXPECT_EQ(readMap(mapPath()).second, 2);
}

TEST_F(MindWindow, AnAddWithoutAnEntryLeavesTheMapNew) {
    MindWidget* window = openNew();
    FileEntity* entity = window->getFileEntity();
    addBranch(window);
    window->startSave();
    waitForSaves();
    reportAdd(-1);
    EXPECT_EQ(window->getStatus(), FileOperationStatus::NewFile);
    EXPECT_EQ(window->getFileEntity(), entity);
    EXPECT_EQ(entity->bookName, "Main Mind");
    EXPECT_TRUE(hub.openedReaders.contains(-1));
    EXPECT_EQ(count("uploadFile"), 0);
    // The next save asks for the add again.
    window->startSave();
    waitForSaves();
    EXPECT_EQ(count("addMindFile"), 2);
    reportAdd(80);
    EXPECT_EQ(hub.openedReaders.value(80), window->window());
}

TEST_F(MindWindow, StoredMapRootRenameGoesToTheShelfButANewMapsDoesNot) {
    for (const bool storedMap : {true, false}) {
        SCOPED_TRACE(storedMap ? "stored map" : "new map");
        hub.calls.clear();
        MindWidget* window = storedMap ? openStored() : openNew();
        MindNodeUIService* views = window->getNodeViews();
        views->initEditNode(window->getNodeService()->getMindNodeRoot());
        views->getTextEdit()->setPlainText("Renamed");
        window->finishEditNode();
        EXPECT_EQ(window->getTitleLabel()->text(), "Renamed");
        EXPECT_EQ(window->getFileEntity()->bookName, "Renamed");
        EXPECT_EQ(window->rootNameChanged(), storedMap);
        window->startSave();
        waitForSaves();
        EXPECT_EQ(count("updateFileAndShelf"), storedMap ? 1 : 0);
        EXPECT_FALSE(window->rootNameChanged());
        if (storedMap) {
            EXPECT_LT(indexOf("updateFileAndShelf"), indexOf("uploadFile"));
            EXPECT_EQ(count("uploadFile"), 1);
        } else {
            // The name goes with the add.
            EXPECT_EQ(count("addMindFile"), 1);
        }
        delete window->window();
        hub.openedReaders.clear();
        QFile::remove(mapPath());
    }
}

TEST_F(MindWindow, ClosingWithUnsavedChangesAsks) {
    struct Case {
        QMessageBox::StandardButton answer;
        bool newMap;
        bool closes;
        bool written;
    };
    const Case cases[] = {
        {QMessageBox::Cancel, true, false, false},
        {QMessageBox::No, true, true, false},
        {QMessageBox::Yes, true, true, true},
        {QMessageBox::Cancel, false, false, false},
        {QMessageBox::No, false, true, false},
        {QMessageBox::Yes, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("answer %1, %2").arg(c.answer).arg(c.newMap ? "new map" : "stored map").toStdString());
        hub.calls.clear();
        presenter.shown.clear();
        QFile::remove(mapPath());
        answer = c.answer;
        MindWidget* window = c.newMap ? openNew() : openStored(1);
        const long long id = c.newMap ? -1 : 42;
        // Branches in the file afterwards (-1: no file).
        const int branchesAfter = c.written ? (c.newMap ? 1 : 2) : (c.newMap ? -1 : 1);
        QPointer<QWidget> dialog = window->window();
        FileEntity* entity = window->getFileEntity();
        addBranch(window);

        EXPECT_EQ(dialog->close(), c.closes);
        ASSERT_EQ(presenter.shown.size(), 1);
        EXPECT_EQ(presenter.shown[0].kind, "dialog");
        EXPECT_EQ(presenter.shown[0].title, "温馨提示");
        EXPECT_TRUE(presenter.shown[0].text.contains("是否保存 ？"));
        EXPECT_EQ(readMap(mapPath()).second, branchesAfter);
        EXPECT_EQ(hub.openedReaders.contains(id), !c.closes);
        EXPECT_EQ(count("removeCurrentOpenedReader"), c.closes ? 1 : 0);
        EXPECT_EQ(count("removeRecentRead"), c.answer == QMessageBox::No && c.newMap ? 1 : 0);
        if (!c.closes) {
            // The window stays open with its changes.
            EXPECT_TRUE(window->needsSave());
            EXPECT_TRUE(dialog->isVisible());
            delete dialog;
            hub.openedReaders.clear();
            continue;
        }
        deleteClosed();
        EXPECT_FALSE(dialog);
        if (c.answer != QMessageBox::Yes) {
            EXPECT_EQ(count("addMindFile") + count("uploadFile") + count("updateLocalFile"), 0);
        } else if (c.newMap) {
            // The add is still on its way when the window has gone; its end records and uploads the map.
            EXPECT_EQ(count("uploadFile"), 0);
            FileEntity* shelfEntry = reportAdd(79);
            EXPECT_EQ(hub.callsOf("uploadFile").value(0).arguments.value(0).value<void*>(), shelfEntry);
            EXPECT_EQ(count("saveRecentRead"), 1);
            EXPECT_FALSE(hub.openedReaders.contains(79));
            EXPECT_EQ(count("forgetOpenedReader"), 0);
        } else {
            EXPECT_EQ(hub.callsOf("updateLocalFile").value(0).arguments.value(0).value<void*>(), entity);
            EXPECT_EQ(count("uploadFile"), 1);
        }
        if (c.answer == QMessageBox::Yes) {
            EXPECT_EQ(hub.uploadedTexts.size(), 1);
        }
        hub.uploadedTexts.clear();
    }
}

TEST_F(MindWindow, WindowWithoutChangesClosesWithoutAQuestion) {
    MindWidget* window = openStored();
    QPointer<QWidget> dialog = window->window();
    addBranch(window);
    window->startSave();
    waitForSaves();
    EXPECT_TRUE(dialog->close());
    EXPECT_TRUE(presenter.shown.isEmpty());
    deleteClosed();
    EXPECT_FALSE(dialog);
}

TEST_F(MindWindow, AFailedWriteIsShownAndKeepsTheChanges) {
    MindWidget* window = openStored(2);
    // The map's folder gives way to a file: nothing can be written there, whoever runs the test.
    const QString folder = library.filePath("reader/bp");
    ASSERT_TRUE(QDir().rename(folder, folder + "-kept"));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    addBranch(window);
    window->startSave();
    waitForSaves();
    EXPECT_TRUE(window->needsSave());
    ASSERT_EQ(count("showMessage"), 1);
    EXPECT_EQ(hub.callsOf("showMessage")[0].arguments[0].toString(), "保存失败，思维导图文件无法写入!!");
    EXPECT_TRUE(window->getHintService()->getLabel()->text().isEmpty());
    EXPECT_EQ(count("uploadFile") + count("updateLocalFile") + count("addMindFile"), 0);

    // Yes on closing: the write fails again, so the window stays with its changes.
    answer = QMessageBox::Yes;
    EXPECT_FALSE(window->window()->close());
    EXPECT_TRUE(hub.openedReaders.contains(42));
    EXPECT_EQ(count("showMessage"), 2);
    EXPECT_EQ(count("uploadFile"), 0);

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + "-kept", folder));
    EXPECT_EQ(readMap(mapPath()).second, 2);
    window->startSave();
    waitForSaves();
    EXPECT_FALSE(window->needsSave());
    EXPECT_EQ(window->getHintService()->getLabel()->text(), "保存成功");
    EXPECT_EQ(readMap(mapPath()).second, 3);
    EXPECT_EQ(count("uploadFile"), 1);
}

TEST_F(MindWindow, ChangesDuringABackgroundSaveStayUnsaved) {
    MindWidget* window = openStored();
    QSemaphore gate;
    saveBehind(&gate, window);
    gate.release();
    waitForSaves();
    // The save held the first branch only: the second is still to be saved.
    EXPECT_TRUE(window->needsSave());
    EXPECT_EQ(readMap(mapPath()).second, 4);
}

TEST_F(MindWindow, ClosingDuringABackgroundSaveWaitsForIt) {
    answer = QMessageBox::Yes;
    MindWidget* window = openStored();
    QPointer<QWidget> dialog = window->window();
    QSemaphore gate;
    saveBehind(&gate, window);
    EXPECT_TRUE(dialog->close());
    // The queued save runs after the window's own write, once the window's
    // deletion waits for it; it must find the map alive and not go back in time.
    MessageCapture log;
    bool deletionWaited = false;
    std::thread opener([&] {
        deletionWaited = log.waitFor(QStringLiteral("a closed mind map waits for its saves"));
        gate.release();
    });
    deleteClosed();
    opener.join();
    EXPECT_TRUE(deletionWaited);
    EXPECT_FALSE(dialog);
    ASSERT_TRUE(pool.waitForDone(60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(readMap(mapPath()).second, 5);
    EXPECT_EQ(count("uploadFile"), 1);
}

TEST_F(MindWindow, GuestEditsButNeitherSavesNorIsAsked) {
    signOut();
    MindWidget* window = openNew();
    QPointer<QWidget> dialog = window->window();
    EXPECT_EQ(window->getSaveButton(), nullptr);
    ASSERT_EQ(count("showMessage"), 1);
    EXPECT_EQ(hub.callsOf("showMessage")[0].arguments[0].toString(), "注册/登录后才能保存数据");
    // The notice waits for the user: by then the window is registered.
    EXPECT_LT(indexOf("saveCurrentOpenedReader"), indexOf("showMessage"));
    addBranch(window);
    EXPECT_TRUE(dialog->close());
    EXPECT_TRUE(presenter.shown.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(mapPath()));
    EXPECT_EQ(count("addMindFile") + count("uploadFile"), 0);
    deleteClosed();
    EXPECT_FALSE(dialog);
}

TEST_F(MindWindow, UserWhoSignedOutIsSentToSignInWhenSaving) {
    MindWidget* window = openStored();
    ASSERT_NE(window->getSaveButton(), nullptr);
    signOut();
    addBranch(window);
    window->getSaveButton()->click();
    waitForSaves();
    EXPECT_LT(indexOf("showBookShelf"), indexOf("showLoginDialog"));
    // The edits are kept in the map's file; the shelf and the cloud hear nothing.
    EXPECT_EQ(readMap(mapPath()).second, 4);
    EXPECT_EQ(count("updateLocalFile") + count("uploadFile"), 0);
}

TEST_F(MindWindow, TwoWindowsKeepTheirOwnSides) {
    MindWidget* first = openNew("7_1.mindz");
    MindWidget* second = openNew("7_2.mindz");
    for (int i = 0; i < 3; ++i) {
        addBranch(first);
        addBranch(second);
    }
    for (MindWidget* window : {first, second}) {
        QList<int> sides;
        for (const MindNode* node : *window->getNodeService()->getMindNodeRoot()->children)
            sides.append(node->orientation);
        std::sort(sides.begin(), sides.end());
        EXPECT_EQ(sides, (QList<int>{MindNode::Left, MindNode::Right, MindNode::Right}));
    }
}

// Text typed into a node whose edit is still open is what the map holds: the
// save button and the close both end the edit first, and an open edit is a
// change the close asks about. For a new node (Tab) and an existing one
// (Return), saved, closed (answered Yes) or saved and then closed.
TEST_F(MindWindow, TextTypedIntoAnOpenEditIsSaved) {
    enum Road { Save, Close, SaveThenClose };
    struct Case {
        const char* name;
        bool newNode;
        Road road;
        bool asked;
    };
    const Case cases[] = {
        {"new node, save", true, Save, false},
        {"new node, close", true, Close, true},
        {"new node, save then close", true, SaveThenClose, false},
        {"existing node, save", false, Save, false},
        {"existing node, close", false, Close, true},
        {"existing node, save then close", false, SaveThenClose, false},
    };
    answer = QMessageBox::Yes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hub.calls.clear();
        presenter.shown.clear();
        MindWidget* window = openStored(2);
        QPointer<QWidget> dialog = window->window();
        MindNodeUIService* views = window->getNodeViews();
        MindNode* root = window->getNodeService()->getMindNodeRoot();
        if (c.newNode) {
            views->selectedMindNode(root->rect.center());
            window->newNode();
        } else {
            views->selectedMindNode(root->children->at(0)->rect.center());
            window->enterEditNode();
        }
        ASSERT_NE(views->getEditingNode(), nullptr);
        views->getTextEdit()->setPlainText(QStringLiteral("typed text"));
        EXPECT_TRUE(window->needsSave());

        if (c.road != Close) {
            window->startSave();
            waitForSaves();
        }
        if (c.road != Save) {
            EXPECT_TRUE(dialog->close());
            deleteClosed();
            EXPECT_FALSE(dialog);
        }
        EXPECT_EQ(presenter.shown.size(), c.asked ? 1 : 0);
        const QStringList branches = branchTexts(mapPath());
        ASSERT_EQ(branches.size(), c.newNode ? 3 : 2);
        EXPECT_EQ(branches.filter(QStringLiteral("typed text")).size(), 1) << branches.join('|').toStdString();
        if (!c.newNode) {
            EXPECT_TRUE(branches.first().contains(QStringLiteral("typed text")));
        }
        if (dialog) delete dialog;
        hub.openedReaders.clear();
    }
}

// Saved with the button, then closed before that save has reported and
// answered "No" (the later changes go): the save still tells the shelf and
// uploads, and the window goes once it has. For a stored map, and for a new
// one, which the save adds to the shelf.
TEST_F(MindWindow, NoOnClosingKeepsTheSaveMadeBefore) {
    answer = QMessageBox::No;
    for (const bool newMap : {false, true}) {
        SCOPED_TRACE(newMap ? "new map" : "stored map");
        hub.calls.clear();
        hub.uploadedTexts.clear();
        QFile::remove(mapPath());
        MindWidget* window = newMap ? openNew() : openStored();
        QPointer<QWidget> dialog = window->window();
        QSemaphore gate;
        saveBehind(&gate, window);
        EXPECT_TRUE(dialog->close());
        EXPECT_FALSE(dialog->isVisible());
        // The save is held until after the window would have been deleted.
        deleteClosed();
        gate.release();
        waitForSaves();
        deleteClosed();
        EXPECT_FALSE(dialog);
        EXPECT_EQ(readMap(mapPath()).second, newMap ? 1 : 4);
        EXPECT_EQ(count("removeCurrentOpenedReader"), 1);
        if (newMap) {
            ASSERT_EQ(count("addMindFile"), 1);
            FileEntity* shelfEntry = reportAdd(82);
            EXPECT_EQ(hub.callsOf("uploadFile").value(0).arguments.value(0).value<void*>(), shelfEntry);
        } else {
            EXPECT_EQ(count("updateLocalFile"), 1);
            EXPECT_LT(indexOf("uploadFile"), indexOf("removeCurrentOpenedReader"));
        }
        EXPECT_EQ(count("uploadFile"), 1);
        pool.setMaxThreadCount(QThread::idealThreadCount());
    }
}

// The shelf gave the stored map up while its window was open (deleted on
// another device); the window held it, so its entity stays. Its save keeps
// the file and tells the user, writes nothing to the old entry and adds the
// map again as a new one, which the window then holds under the new id.
TEST_F(MindWindow, AMapTheShelfGaveUpIsAddedAgainByItsSave) {
    MindWidget* window = openStored(2);
    QPointer<QWidget> dialog = window->window();
    EXPECT_EQ(hub.held.value(stored.get()), 1);
    hub.offShelf.insert(stored.get());
    addBranch(window);
    window->startSave();
    waitForSaves();
    EXPECT_EQ(readMap(mapPath()).second, 3);
    EXPECT_EQ(count("updateLocalFile"), 0);
    EXPECT_EQ(count("uploadFile"), 0);
    ASSERT_EQ(count("addMindFile"), 1);
    const auto* again = static_cast<const FileEntity*>(hub.callsOf("addMindFile")[0].arguments[0].value<void*>());
    EXPECT_NE(again, stored.get());
    EXPECT_EQ(again->bookId, -1);
    EXPECT_EQ(again->bookPath, stored->bookPath);
    EXPECT_EQ(again->bookName, "Stored");
    EXPECT_EQ(again->bookType, 4);
    EXPECT_FALSE(hub.held.contains(stored.get()));
    QCoreApplication::processEvents();
    EXPECT_EQ(hub.callsOf("showMessage").value(0).arguments.value(0).toString(),
              "这个思维导图已从书架上删除，保存后重新加入书架");

    FileEntity* shelfEntry = reportAdd(77);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(window->getFileEntity(), shelfEntry);
    EXPECT_EQ(hub.held.value(shelfEntry), 1);
    EXPECT_EQ(hub.callsOf("forgetOpenedReader").value(0).arguments.value(0).toLongLong(), 42);
    EXPECT_EQ(hub.openedReaders.value(77), dialog.data());
    EXPECT_EQ(count("uploadFile"), 1);

    EXPECT_TRUE(dialog->close());
    deleteClosed();
    EXPECT_FALSE(dialog);
    EXPECT_TRUE(hub.held.isEmpty());
}
