#pragma once

#include "reader/engine/api/SDKParaInfo.h"

#include <QObject>
#include <QString>

#include <memory>

class ConfigCoreService;
class QThreadPool;
class ReaderHandler;
class SharedStressStore;
class Stress;
class StressService;

// The window's one front for the marks of its book: loads the signed-in
// reader's marks from the local table and the note server when the book
// opens, writes changes to the table on the work pool (each write leaves the
// mark unsent), and pushes the unsent marks on request and when the window
// closes. The guest keeps no marks: it fetches and pushes nothing.
class StressUIService : public QObject {
    Q_OBJECT
public:
    StressUIService(QString bookId, const SDKParaInfo& parameters, StressService* store, ConfigCoreService* config,
                    ReaderHandler* window, QThreadPool* pool, QObject* parent = nullptr);
    ~StressUIService() override;

    // The local marks, then the note server's (for a signed-in reader).
    void loadStress();
    // The note server's marks since the last fetch.
    void loadCloudStress();

    // Keeps the mark in memory (a record the store does not hold yet is taken
    // over; one at a held start is dropped for the held one) and writes it.
    void saveStress(Stress* stress);
    // Writes a held mark again after the reader changed it.
    void updateStress(Stress* stress);
    // The mark leaves memory; its row stays as deleted, to be pushed.
    void deleteStress(long long number);
    bool existStressFromMemory(Stress* stress);

    // The closing push: takes the store over from the reading objects (they
    // are about to go) and sends what is unsent; it reports to nobody.
    void uploadStress(std::unique_ptr<StressService> taken);
    // Takes the store over without a push, for a window that goes unclosed.
    void keepStore(std::unique_ptr<StressService> taken);

    void saveStressCache(const QString& content, const QString& translation);
    // Looks the text up in the translation cache on the work pool; the answer
    // comes as stressCacheLoaded with the ticket.
    void loadStressCache(const QString& content, int ticket);

    bool getHasNoneUpload() const { return hasNoneUpload; }
    StressService* getStore() const;

signals:
    void stressCacheLoaded(QString translation, int ticket);

public slots:
    void manualUploadStress();
    void uploadStressSuccess();
    void uploadStressFail(QString message);
    void stressLoadCloudFinish(long long newest);
    void stressLoadCloudFail(QString message);
    void stressSuccess();

private:
    bool isGuest() const;
    // Whether held bookmarks gave their starts to text marks of the note
    // server since last asked.
    bool bookmarksGaveWay();
    // The note and bookmark lists made anew from the store, and the page.
    void showMarks();
    void write(Stress* stress);
    void push(bool closing);

    QString bookId;
    SDKParaInfo parameters;
    std::shared_ptr<SharedStressStore> store;
    ConfigCoreService* config;
    ReaderHandler* window;
    QThreadPool* pool;
    bool hasNoneUpload = false;
    // The store went with the closing window: nothing more is fetched for it.
    bool storeTaken = false;
};
