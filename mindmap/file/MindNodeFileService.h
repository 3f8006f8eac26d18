#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class MindNode;

// Reads a .mindz archive (a zip with one deflated ".mind" entry holding the
// map as indented JSON) into the root of an open map, and writes the map back.
// The entry never touches the disk: it is read and built in memory, and the new
// archive replaces the old one atomically, so a failed save keeps the old map.
class MindNodeFileService {
public:
    // What the file keeps of one node and its subtree, copied from the map.
    struct NodeValues;

    // The map taken at one moment, in the order the moments came: a copy of
    // its values (texts are shared, not copied), from which the writer makes
    // the JSON off the thread that edits the map.
    struct Snapshot {
        std::shared_ptr<const NodeValues> map;
        qint64 generation = 0;
    };

    // A larger entry is refused rather than inflated into memory.
    static const qint64 MaxEntrySize;

    MindNodeFileService(const QString& archivePath, MindNode* root);
    // Waits for the save jobs made for it: a window may close while one runs.
    ~MindNodeFileService();

    // The entry's name: the archive's file name without folders and last extension, plus ".mind".
    QString makeMindFileName() const;
    // Reads the archive into the root; false when the entry is missing or not JSON.
    // The message is left as it is.
    bool parse(QString* message);
    static void makeMindNode(const QJsonObject& object, MindNode* node);

    static QJsonObject makeJsonObject(const MindNode* node);
    // Takes the map's values; on the thread that edits the map.
    Snapshot makeSnapshot();
    // Writes a snapshot into the archive; safe on a worker thread while the map is edited.
    // A snapshot older than one already written is skipped, so saves never go back in time.
    bool writeSnapshot(const Snapshot& snapshot, QString* error);
    // Both steps on the calling thread.
    bool saveToFile(QString* error = nullptr);

    const QString& archivePath() const { return path; }

    // A save job holds the service from its making until it is gone.
    void holdForJob();
    void releaseJob();

private:
    MindNode* root;
    QString path;
    std::atomic<qint64> snapshots{0};
    QMutex writeMutex;
    qint64 written = 0;
    QMutex jobsMutex;
    QWaitCondition jobsDone;
    int jobs = 0;
};
