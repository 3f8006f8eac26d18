#pragma once

#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/window/HintService.h"
#include "mindmap/file/MindNodeFileService.h"
#include "mindmap/model/LineStyle.h"
#include "mindmap/model/MindNode.h"
#include "mindmap/tree/MindNodeService.h"
#include "mindmap/view/MindNodeUIService.h"
#include "mindmap/view/MindTextEdit.h"
#include "mindmap/window/MindDialogBuilder.h"
#include "mindmap/window/MindWidget.h"
#include "tests/support/qt/FakeHub.h"
#include "tests/support/qt/RecordingPresenter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

// A hub that also notes, at each upload request, the root text of the map's
// archive as it stands on disk: an upload must see the save it follows.
class UploadCheckingHub : public FakeHub {
public:
    QString archive;
    QStringList uploadedTexts;

    void uploadFile(FileEntity* book) override {
        FakeHub::uploadFile(book);
        MindNodeService tree(nullptr);
        MindNodeFileService file(archive, tree.getMindNodeRoot());
        uploadedTexts.append(file.parse(nullptr) ? tree.getMindNodeRoot()->text : QStringLiteral("<unreadable>"));
    }
};

// Editor windows built as the shelf builds them, on a signed-in user (id 7)
// with a library folder of their own and a pool of their own; the close
// question answers with `answer`.
class MindWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library.isValid());
        ASSERT_TRUE(QDir(library.path()).mkpath("reader/bp"));
        signIn();
        hub.archive = mapPath();
        presenter.onDialog = [this](QDialog*) { return int(answer); };
    }

    void TearDown() override {
        pool.waitForDone(60000);
        for (QDialog* dialog : hub.openedReaders) delete dialog;
        hub.openedReaders.clear();
        deleteClosed();
    }

    void signIn() {
        hub.user.userId = "7";
        hub.login = true;
    }
    void signOut() {
        hub.user.userId = User::NoneLoginUserId;
        hub.login = false;
    }

    QString mapPath(const QString& name = "7_1700000000000.mindz") const {
        return library.filePath("reader/bp/" + name);
    }

    MindDialogBuilder::Services services() { return {&hub, &hub, &pool, QStringLiteral("Sans")}; }

    MindWidget* openNew(const QString& name = "7_1700000000000.mindz") {
        auto* item = new FileEntity();
        item->userId = hub.user.userId;
        item->bookId = -1;
        item->bookName = "Main Mind";
        item->bookType = 4;
        item->bookPath = "reader/bp//" + name;
        return MindDialogBuilder::open(item, FileOperationStatus::NewFile, mapPath(name), services());
    }

    // A stored map on the shelf under id 42: a root and `children` branches on the right.
    MindWidget* openStored(int children = 3) {
        writeStoredMap(mapPath(), children);
        stored = std::make_unique<FileEntity>();
        stored->userId = "7";
        stored->bookId = 42;
        stored->bookName = "Stored";
        stored->bookType = 4;
        stored->isUpLoad = 1;
        stored->bookPath = "reader/bp//7_1700000000000.mindz";
        return MindDialogBuilder::open(stored.get(), FileOperationStatus::OpenFile, mapPath(), services());
    }

    static void writeStoredMap(const QString& path, int children) {
        MindNode root(-1);
        root.id = 1;
        root.text = "Stored";
        root.orientation = MindNode::Root;
        root.state = 4;
        root.rect = QRect(400, 300, 130, 50);
        root.children = new QList<MindNode*>;
        for (int i = 0; i < children; ++i) {
            auto* child = new MindNode(1);
            child->id = i + 2;
            child->text = QString("branch %1").arg(i);
            child->rect = QRect(650, 100 + 50 * i, 120, 30);
            root.children->append(child);
        }
        ASSERT_TRUE(MindNodeFileService(path, &root).saveToFile());
        qDeleteAll(*root.children);
    }

    // The root text and the number of the root's branches in the archive; "" when it does not read.
    static QPair<QString, int> readMap(const QString& path) {
        MindNodeService tree(nullptr);
        MindNodeFileService file(path, tree.getMindNodeRoot());
        if (!file.parse(nullptr)) return {QString(), -1};
        const MindNode* root = tree.getMindNodeRoot();
        return {root->text, root->children ? int(root->children->size()) : 0};
    }

    // The texts of the root's branches in the archive; empty when it does not read.
    static QStringList branchTexts(const QString& path) {
        MindNodeService tree(nullptr);
        MindNodeFileService file(path, tree.getMindNodeRoot());
        QStringList texts;
        const MindNode* root = tree.getMindNodeRoot();
        if (!file.parse(nullptr) || !root->children) return texts;
        for (const MindNode* node : *root->children) texts << node->text;
        return texts;
    }

    // The background saves have ended and reported on the UI thread.
    void waitForSaves() {
        ASSERT_TRUE(pool.waitForDone(60000));
        QCoreApplication::processEvents();
    }

    // Adds a branch and saves with the button, the save waiting in the pool
    // until the gate opens; then adds another branch, which that save misses.
    void saveBehind(QSemaphore* gate, MindWidget* window) {
        pool.setMaxThreadCount(1);
        pool.start([gate] { gate->acquire(); });
        addBranch(window);
        window->startSave();
        addBranch(window);
    }

    // Dialogs the hub scheduled for deletion are deleted.
    static void deleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Adds a branch to the root as the "新节点" button does, and ends its editing.
    static void addBranch(MindWidget* window) {
        MindNodeUIService* views = window->getNodeViews();
        views->selectedMindNode(window->getNodeService()->getMindNodeRoot()->rect.center());
        window->newNode();
        window->finishEditNode();
    }

    // The shelf reports the new map's add to the receiver the window gave, as
    // its job would: to the slot the text names, queued from another thread.
    // Without an entry when bookId is below 0.
    FileEntity* reportAdd(int bookId) {
        const QList<FakeHub::Call> adds = hub.callsOf("addMindFile");
        if (adds.isEmpty() || adds.last().arguments.size() != 3) {
            ADD_FAILURE() << "no add with a receiver";
            return nullptr;
        }
        auto* receiver = static_cast<QObject*>(adds.last().arguments[2].value<void*>());
        const QByteArray slot = adds.last().arguments[1].toString().toLatin1();
        FileEntity* entity = nullptr;
        if (bookId >= 0) {
            added.push_back(std::make_unique<FileEntity>());
            entity = added.back().get();
            entity->bookId = bookId;
            entity->bookName = "Main Mind";
            entity->userId = "7";
        }
        // The text is a SLOT(): a code, then the signature the job's signal must meet.
        EXPECT_EQ(slot.left(1), "1");
        EXPECT_EQ(QMetaObject::normalizedSignature(slot.mid(1).constData()),
                  QMetaObject::normalizedSignature("addMindFinish(QList<FileEntity*>*, QObject*, QString)"));
        EXPECT_GE(receiver->metaObject()->indexOfSlot(QMetaObject::normalizedSignature(slot.mid(1).constData())), 0);
        auto* list = new QList<FileEntity*>();
        if (entity) list->append(entity);
        std::thread job([&] {
            EXPECT_TRUE(QMetaObject::invokeMethod(receiver, "addMindFinish", Qt::QueuedConnection,
                                                  Q_ARG(QList<FileEntity*>*, list), Q_ARG(QObject*, nullptr),
                                                  Q_ARG(QString, QString())));
        });
        job.join();
        QCoreApplication::processEvents();
        deleteClosed();
        return entity;
    }

    int count(const QString& name) const { return hub.callsOf(name).size(); }
    int indexOf(const QString& name) const { return hub.names().indexOf(name); }

    QTemporaryDir library;
    UploadCheckingHub hub;
    RecordingPresenter presenter;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    QThreadPool pool;
    std::unique_ptr<FileEntity> stored;
    // The shelf's entities of added maps (the shelf's cache owns them).
    std::vector<std::unique_ptr<FileEntity>> added;
};
