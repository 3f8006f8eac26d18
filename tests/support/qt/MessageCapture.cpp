/*
 * Installs a process-wide message handler that appends to one shared list, which the query methods
 * read under the same mutex. Each new capture empties that list, and waitFor() sleeps until the
 * handler signals an arrival.
 */
#include "tests/support/qt/MessageCapture.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

namespace {

// Worker and parse threads log too, so the list is guarded.
QMutex mutex;
QList<MessageCapture::Message> captured;
QWaitCondition arrived;

// Call with the mutex held: it is not recursive, so locking here again would deadlock waitFor().
bool containsText(const QString& text) {
    for (const MessageCapture::Message& message : captured)
        if (message.text.contains(text)) return true;
    return false;
}

void collect(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    QMutexLocker lock(&mutex);
    captured.append({type, QString::fromLatin1(context.category), context.file != nullptr, text});
    arrived.wakeAll();
}

}  // namespace

MessageCapture::MessageCapture() {
    QMutexLocker lock(&mutex);
    // Cleared before the handler goes in, so nothing from an earlier capture is counted.
    captured.clear();
    previous = qInstallMessageHandler(collect);
}

MessageCapture::~MessageCapture() { qInstallMessageHandler(previous); }

QList<MessageCapture::Message> MessageCapture::messages() const {
    QMutexLocker lock(&mutex);
    return captured;
}

QStringList MessageCapture::texts() const {
    QStringList result;
    // Loops over a copy, so the mutex is free again while the texts are gathered.
    for (const Message& message : messages()) result << message.text;
    return result;
}

QStringList MessageCapture::texts(QtMsgType type) const {
    QStringList result;
    for (const Message& message : messages())
        if (message.type == type) result << message.text;
    return result;
}

int MessageCapture::count(const QString& text) const {
    int n = 0;
    for (const Message& message : messages())
        if (message.text.contains(text)) ++n;
    return n;
}

bool MessageCapture::waitFor(const QString& text, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&mutex);
    // Messages captured before the call count as well. The list is checked once more after a
    // timeout, since a match may have come just as the wait ended.
    while (!containsText(text))
        if (!arrived.wait(&mutex, deadline)) return containsText(text);
    return true;
}
