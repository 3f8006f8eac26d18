#include "tests/support/qt/MessageCapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// Worker and parse threads log too, so the list is guarded.
QMutex mutex;
QList<MessageCapture::Message> captured;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    QMutexLocker lock(&mutex);
    captured.append({type, QString::fromLatin1(context.category), context.file != nullptr, text});
}

}  // namespace

MessageCapture::MessageCapture() {
    QMutexLocker lock(&mutex);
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
