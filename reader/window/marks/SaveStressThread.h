#pragma once

#include "reader/engine/api/Stress.h"

#include <QObject>
#include <QRunnable>

class StressService;

// Writes one mark into the local table (inserted, or its row updated) on the
// window's work pool. It works on a copy made when it was started, so the
// reader may go on changing the mark meanwhile; the pool's one thread keeps
// the writes of one mark in order.
class SaveStressThread : public QObject, public QRunnable {
    Q_OBJECT
public:
    SaveStressThread(const Stress& stress, StressService* store);
    void run() override;

signals:
    void success();

private:
    Stress stress;
    StressService* store;
};
