#pragma once

#include "account/ui/UserMainUIService.h"
#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/AppPaths.h"
#include "mindmap/file/MindNodeFileService.h"
#include "mindmap/model/MindNode.h"
#include "mindmap/window/MindWidget.h"
#include "shell/shelf/FileShelfUIService.h"
#include "tests/shell/HubFixture.h"

#include <QDialog>
#include <QDir>
#include <QPointer>

// The hub with the application's shelf, for a signed-in user whose shelf
// holds a mind map (id kMap, root "Plan", up as it is on this device), whose
// window the cases open.
class OpenMapTest : public HubTest {
protected:
    static constexpr int kMap = 31;

    OpenMapTest() { realShelf = true; }

    void SetUp() override {
        HubTest::SetUp();
        // The library folder in the case's HOME.
        AppPaths::setBasePath(QString::fromStdString(home.path()) + QStringLiteral("/library/"));
        AppPaths::setFilePath(QStringLiteral("reader/bp/"));
        ASSERT_TRUE(QDir(AppPaths::basePath()).mkpath(QStringLiteral("reader/bp")));
        uid = QString::number(seeded.uid);
        const QString mapPath = QStringLiteral("reader/bp//%1_1700000000000.mindz").arg(uid);
        MindNode root(-1);
        root.id = 1;
        root.text = QStringLiteral("Plan");
        root.orientation = MindNode::Root;
        root.rect = QRect(400, 300, 130, 50);
        ASSERT_TRUE(MindNodeFileService(AppConfigService::getBasePath() + QLatin1Char('/') + mapPath, &root)
                        .saveToFile());
        FileEntity row;
        row.userId = uid;
        row.bookId = kMap;
        row.categoryId = 1;
        row.bookName = QStringLiteral("Plan");
        row.bookType = 4;
        row.bookPath = mapPath;
        row.isUpLoad = 1;
        row.isDownLoad = 1;
        ASSERT_TRUE(FileEntityService::saveBook(&row));
        storeSignedInUser();
        reloadUserData();
        ASSERT_TRUE(waitFor([&] { return !hub->syncRunning(); }));
        settle();
        presenter.shown.clear();
    }

    void TearDown() override {
        HubTest::TearDown();
        AppPaths::setBasePath(previousBase);
        AppPaths::setFilePath(previousFiles);
    }

    FileShelfUIService* shelfService() const { return static_cast<FileShelfUIService*>(hub->shelfPanel()); }

    // Opens the map from the shelf, as a click on its tile does.
    MindWidget* openMap() {
        FileEntity* item = FileUIService::FileEBookMap->value(kMap);
        if (!item) return nullptr;
        shelfService()->runReader(item);
        QDialog* dialog = shelfService()->openedReader(kMap);
        return dialog ? dialog->findChild<MindWidget*>() : nullptr;
    }

    // Saves with the save button and waits until the save has reported and
    // the upload it asks for has ended (here without cloud settings: failed).
    void save(MindWidget* window) {
        window->startSave();
        services->appService()->getQThreadPool()->waitForDone();
        settle();
        const FileEntity* map = window->getFileEntity();
        ASSERT_TRUE(waitFor([map] { return map->transferStatus == 0 || map->transferStatus == 4; }));
        settle();
    }

    // The map's row as stored for its user.
    QString storedName() {
        QList<QObject*> loaded;
        BookDatabase().loadByUserId(uid, &loaded);
        QString name;
        for (QObject* row : loaded)
            if (static_cast<FileEntity*>(row)->bookId == kMap) name = static_cast<FileEntity*>(row)->bookName;
        qDeleteAll(loaded);
        return name;
    }

    // The map's file in the library folder.
    QString mapFile() const {
        return AppConfigService::getBasePath() + QStringLiteral("/reader/bp/%1_1700000000000.mindz").arg(uid);
    }

    QString uid;
    const QString previousBase = AppPaths::basePath();
    const QString previousFiles = AppPaths::filePath();
};
