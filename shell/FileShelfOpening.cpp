// Opening shelf items. For now only an item whose window is registered as open
// is answered (its window comes to the front); the reading and mind-map
// windows themselves are opened by the main window's part that builds them.
#include "shell/FileShelfUIService.h"

#include "app/foundation/record/FileEntity.h"

#include <QDialog>

void FileShelfUIService::runReader(FileEntity* item) {
    if (item) raiseOpenedReader(item->bookId);
}

void FileShelfUIService::openMind(FileEntity* item) {
    if (item) raiseOpenedReader(item->bookId);
}

void FileShelfUIService::newMind() { raiseOpenedReader(-1); }

void FileShelfUIService::startMind(FileEntity* item, FileOperationStatus) {
    if (item) raiseOpenedReader(item->bookId);
}

void FileShelfUIService::bookConfigLoadFinish(Book*, ConfigCoreService*) {}

bool FileShelfUIService::raiseOpenedReader(qint64 bookId) {
    QDialog* dialog = openedReaderMap.value(bookId);
    if (!dialog) return false;
    const Qt::WindowStates state = dialog->windowState();
    if (state == Qt::WindowMinimized) {
        dialog->showNormal();
    } else if (state == (Qt::WindowMinimized | Qt::WindowMaximized)) {
        dialog->showMaximized();
    } else {
        dialog->activateWindow();
        dialog->raise();
    }
    return true;
}
