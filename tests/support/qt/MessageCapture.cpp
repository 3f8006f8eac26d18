#include "tests/support/qt/MessageCapture.h"

#include <QMutexLocker>

namespace {
MessageCapture* active = nullptr;
}

MessageCapture::MessageCapture() {
    active = this;
    previous = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture() {
    qInstallMessageHandler(previous);
    active = nullptr;
}

void MessageCapture::handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    QMutexLocker locker(&active->mutex);
    active->captured.append({type, message});
}

QStringList MessageCapture::messages() const {
    QMutexLocker locker(&mutex);
    QStringList result;
    for (const auto& entry : captured) result.append(entry.second);
    return result;
}

QStringList MessageCapture::messages(QtMsgType type) const {
    QMutexLocker locker(&mutex);
    QStringList result;
    for (const auto& entry : captured)
        if (entry.first == type) result.append(entry.second);
    return result;
}

int MessageCapture::count(const QString& text) const {
    QMutexLocker locker(&mutex);
    int n = 0;
    for (const auto& entry : captured)
        if (entry.second.contains(text)) ++n;
    return n;
}
