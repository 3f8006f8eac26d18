#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>

// The shelf's book covers, scaled to the tile's size: read and scaled on a
// pool thread of its own, kept on the UI thread in a cache bounded in bytes
// and keyed by (stored cover path, size), so a tile bound again to an item
// finds its picture at once and the UI thread never decodes a cover. A path
// the library refuses, a missing or unreadable file is remembered as failed:
// the tile keeps its type picture. UI thread, except the decoding.
class ShelfCoverCache : public QObject {
    Q_OBJECT
public:
    explicit ShelfCoverCache(QObject* parent = nullptr);
    ~ShelfCoverCache() override;

    // The scaled cover of a stored coverPath when it is ready; otherwise a
    // null pixmap, and a read is queued unless one is running or the file has
    // failed. coverReady follows a successful read.
    QPixmap cover(const QString& coverPath, QSize size);
    // Queues the read without waiting for it (a screen about to be shown).
    void prefetch(const QString& coverPath, QSize size);
    // True once the cover is known not to load.
    bool failed(const QString& coverPath, QSize size) const;

    // Pictures of the resources (the type pictures), scaled once and kept for
    // the run: a handful of small files of the program itself.
    static QPixmap picture(const QString& resourcePath, QSize size);

    // How many covers were decoded on the UI thread (the contract says none).
    static int decodedOnUiThread();
    // Waits for the reads queued so far (tests and the benchmark).
    void waitForReads();

signals:
    void coverReady(const QString& coverPath);

private:
    static QString keyOf(const QString& coverPath, QSize size);
    // Any thread: the cover read and scaled; null when refused or unreadable.
    static QImage decode(const QString& coverPath, QSize size);
    void arrived(const QString& coverPath, QSize size, QImage image);

    QThreadPool readers;
    QCache<QString, QPixmap> covers;
    QSet<QString> running;
    QSet<QString> failures;
    static std::atomic<int> uiThreadDecodes;
};
