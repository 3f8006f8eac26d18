#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QTimer>

// Aborts a reply that makes no progress for the given time, so a stalled
// server cannot hold a thread for ever; the failure then counts as a time-out.
// Lives on the reply's thread.
class TransferWatchdog : public QObject {
    Q_OBJECT
public:
    TransferWatchdog(QNetworkReply* reply, int timeoutMs);

    // The reply's error, TimeoutError when the watchdog aborted it.
    QNetworkReply::NetworkError error() const;
    bool timedOut() const { return expired; }

private slots:
    void progress();
    void expire();

private:
    QNetworkReply* reply;
    QTimer timer;
    bool expired = false;
};
