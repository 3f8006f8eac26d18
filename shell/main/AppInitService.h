#pragma once

#include "shell/main/FontFamilyLists.h"

#include <QHash>
#include <QObject>
#include <QRunnable>
#include <QString>

#include <functional>
#include <vector>

class AppService;
struct FontEntity;

// The start-up job, run once on the application pool beside the main
// window's build: the tables, the settings and folders (which relocate
// stored book paths and drop the store's key pair an earlier version kept),
// the XHTML template in the library folder, a fresh log file, and the system
// font list. initFinish() is emitted once, at the end,
// whatever failed on the way (failures are logged).
class AppInitService : public QObject, public QRunnable {
    Q_OBJECT
public:
    using FamilySource = std::function<FontFamilyLists()>;

    // families defaults to the system's font database.
    explicit AppInitService(AppService* service, FamilySource families = &FontFamilyLists::fromSystem);

    void run() override;

    // The tables config, user, book, Category and BookTask, when missing.
    void initDataBase();
    // Fills AppConfigService::SystemTypeFaceVector from the families.
    void initTypeFace();
    // Chinese display names by family name, as the system reports the family.
    static const QHash<QString, QString>& initChineseTypeFace();
    // Every family once, Chinese-capable ones first; those with a display name
    // come first, then the others, each group in that order. New entities,
    // owned by the caller.
    static std::vector<FontEntity*> buildTypeFaces(const FontFamilyLists& families);

signals:
    void initFinish();

private:
    // Removes the last run's log and starts a new, user-only one.
    void initLog();

    AppService* service;
    FamilySource families;
};
