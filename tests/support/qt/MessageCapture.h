#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every Qt message (qDebug, qWarning, ...) of every thread while the
// object lives, instead of printing it; restores the earlier handler on
// destruction. One at a time.
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QStringList messages() const;
    // Messages of one type.
    QStringList messages(QtMsgType type) const;
    // Number of messages that contain the text.
    int count(const QString& text) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    mutable QMutex mutex;
    QList<QPair<QtMsgType, QString>> captured;
    QtMessageHandler previous;
};
