#pragma once

#include <QRunnable>
#include <QString>

class StressService;

// Keeps one received translation in the translation cache, on the work pool.
class SaveStressCacheThread : public QRunnable {
public:
    SaveStressCacheThread(QString content, QString translation, StressService* store);
    void run() override;

private:
    QString content;
    QString translation;
    StressService* store;
};
