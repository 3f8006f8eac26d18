#include "mindmap/window/MindAddReceiver.h"

#include "app/foundation/record/FileEntity.h"
#include "hub/MainWindowHandler.h"
#include "mindmap/window/MindWidget.h"

MindAddReceiver::MindAddReceiver(FileEntity* newMap, MindWidget* window, MainWindowHandler* hub)
    : QObject(hub), newMap(newMap), window(window), hub(hub) {
    newMap->setParent(this);
    // The add job reports from the request thread: the list crosses threads.
    qRegisterMetaType<QList<FileEntity*>*>("QList<FileEntity*>*");
}

void MindAddReceiver::start() {
    hub->addMindFile(newMap, SLOT(addMindFinish(QList<FileEntity*>*, QObject*, QString)), this);
}

void MindAddReceiver::announce(FileEntity* added, MainWindowHandler* hub) {
    hub->saveRecentRead(added);
    hub->showUserFileShelf();
    hub->uploadFile(added);
}

void MindAddReceiver::addMindFinish(QList<FileEntity*>* list, QObject*, QString) {
    FileEntity* added = list && !list->isEmpty() ? list->first() : nullptr;
    delete list;
    if (window) {
        // Also without an entry: the window takes its map back as a new one.
        window->addMindFinish(added);
    } else if (added && added->bookId >= 0) {
        // A map kept on this device (the add failed) waits for the shelf's next chance.
        announce(added, hub);
    }
    deleteLater();
}
