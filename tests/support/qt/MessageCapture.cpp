#include "tests/support/qt/MessageCapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// The parse threads log too, so the list is guarded.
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
    QStringList texts;
    for (const Message& message : messages()) texts << message.text;
    return texts;
}
