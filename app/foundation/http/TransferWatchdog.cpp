/*
 * Restarts a single-shot timer at each progress signal of the reply, and aborts the reply once the
 * timer runs out.
 */
#include "app/foundation/http/TransferWatchdog.h"

TransferWatchdog::TransferWatchdog(QNetworkReply* reply, int timeoutMs) : reply(reply) {
    timer.setSingleShot(true);
    timer.setInterval(timeoutMs);
    connect(&timer, &QTimer::timeout, this, &TransferWatchdog::expire);
    connect(reply, &QNetworkReply::downloadProgress, this, &TransferWatchdog::progress);
    connect(reply, &QNetworkReply::uploadProgress, this, &TransferWatchdog::progress);
    connect(reply, &QNetworkReply::finished, &timer, &QTimer::stop);
    if (timeoutMs > 0) timer.start();
}

QNetworkReply::NetworkError TransferWatchdog::error() const {
    return expired ? QNetworkReply::TimeoutError : reply->error();
}

void TransferWatchdog::progress() {
    if (timer.interval() > 0 && !reply->isFinished()) timer.start();
}

void TransferWatchdog::expire() {
    if (reply->isFinished()) return;
    // Set before abort(), which emits finished() at once: a slot on that signal that asks error()
    // must already get TimeoutError, not the cancellation.
    expired = true;
    reply->abort();
}
