/*
 * Runs one map save on a worker: the constructor copies the map and holds the service, the
 * destructor lets it go.
 */
#include "mindmap/file/MindSaveThread.h"

MindSaveThread::MindSaveThread(FileEntity* entity, MindNodeFileService* service)
    : entity(entity), service(service), snapshot(service->makeSnapshot()) {
    service->holdForJob();
}

MindSaveThread::~MindSaveThread() { service->releaseJob(); }

void MindSaveThread::run() {
    QString message;
    if (service->writeSnapshot(snapshot, &message)) {
        emit finish();
    } else {
        emit fail(message);
    }
}
