#pragma once

#include <QObject>
#include <QRunnable>
#include <QString>

class StressService;

// Looks a marked text up in the translation cache on the work pool and
// reports the cached translation ("" when none) with the ticket it was given,
// by which the window knows whether the answer still belongs to its mark.
class StressCacheLoadThread : public QObject, public QRunnable {
    Q_OBJECT
public:
    StressCacheLoadThread(QString content, int ticket, StressService* store);
    void run() override;

signals:
    void finish(QString translation, int ticket);

private:
    QString content;
    int ticket;
    StressService* store;
};
