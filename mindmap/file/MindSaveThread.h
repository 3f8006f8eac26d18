#pragma once

#include "mindmap/file/MindNodeFileService.h"

#include <QObject>
#include <QRunnable>

class FileEntity;

// Writes a map on a thread pool. The map's JSON is taken when the job is made,
// on the thread that edits the map; the job itself only zips and writes, so
// editing during a save never races with it.
class MindSaveThread : public QObject, public QRunnable {
    Q_OBJECT
public:
    MindSaveThread(FileEntity* entity, MindNodeFileService* service);
    // The service may go once the job is gone.
    ~MindSaveThread() override;

    void run() override;

signals:
    void finish();
    // The archive on disk is the one from before this save.
    void fail(QString message);

private:
    FileEntity* entity;
    MindNodeFileService* service;
    MindNodeFileService::Snapshot snapshot;
};
