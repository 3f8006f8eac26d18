#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QtGlobal>

// Appends every Qt message of every thread to the log file as one line
// "time: <yyyy-MM-dd hh:mm:ss> | msg: <text> " followed by CR LF, in UTF-8.
// The file is opened, appended and closed per message, so it is complete after
// each one. Never log a token, password, signature or application key: the
// file is plain text.
class QTLogService : public QObject {
    Q_OBJECT
public:
    // Makes path the log file (a later instance replaces it).
    explicit QTLogService(const QString& path);

    // Installs myMessageOutput as the process's message handler; the earlier
    // handler is dropped.
    void installLog();
    // Installs it before the log file is known, at the program's start: the
    // messages until a QTLogService names the file (the first HeldLines of
    // them) are kept and written there first, not to the user's terminal.
    static void holdUntilStarted();

    static constexpr int HeldLines = 1000;

    static QString LogFilePath;
    // Serialises all writers of the log file.
    static QMutex mutex;
};

// The message handler: type and context do not change the line. A fatal
// message before the file is named goes to stderr as well.
void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& message);
