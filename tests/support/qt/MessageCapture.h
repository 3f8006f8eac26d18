#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the Qt messages raised while it lives (text, type, category and
// whether a source file was attached), instead of printing them.
class MessageCapture {
public:
    struct Message {
        QtMsgType type;
        QString category;
        bool hasFile;
        QString text;
    };

    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QList<Message> messages() const;
    QStringList texts() const;

private:
    QtMessageHandler previous;
};
