#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every Qt message (qDebug, qWarning, ...) of every thread while the
// object lives, instead of printing it; restores the earlier handler on
// destruction. One at a time.
class MessageCapture {
public:
    struct Message {
        QtMsgType type;
        QString category;
        bool hasFile;  // whether a source file was attached
        QString text;
    };

    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QList<Message> messages() const;
    QStringList texts() const;
    // Texts of one type.
    QStringList texts(QtMsgType type) const;
    // Number of messages that contain the text.
    int count(const QString& text) const;
    // Blocks until a message that contains the text has come, from any
    // thread; false when none came within timeoutMs.
    bool waitFor(const QString& text, int timeoutMs = 60000) const;

private:
    QtMessageHandler previous;
};
