#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class FileEntity;
class MainWindowHandler;
class MindWidget;

// Receives the result of adding a new map to the shelf. The add job reads the
// map's first entity when it runs, which may be after its window has closed,
// so the entity belongs to this receiver (a child of the hub) until the shelf
// reports its own entity of the map. While the window is open the result goes
// to it; after it has closed, the map is recorded and uploaded here.
class MindAddReceiver : public QObject {
    Q_OBJECT
public:
    // Takes the entity; window may be null (the window is closing).
    MindAddReceiver(FileEntity* newMap, MindWidget* window, MainWindowHandler* hub);

    // Asks the hub to add the map with this receiver as the result's slot.
    void start();

    // After the add: records the shelf's entity as read, redraws the shelf and
    // uploads the map, whose file is written before any add starts.
    static void announce(FileEntity* added, MainWindowHandler* hub);

public slots:
    // The receiver owns the list, not the entities in it; the first is the
    // shelf's entity of the map.
    void addMindFinish(QList<FileEntity*>* list, QObject* job, QString message);

private:
    FileEntity* newMap;
    QPointer<MindWidget> window;
    MainWindowHandler* hub;
};
