#include "app/foundation/log/QTLogService.h"

#include "app/foundation/util/UserOnlyFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

QString QTLogService::LogFilePath;
QMutex QTLogService::mutex;

namespace {
// Set while this thread is inside the handler: a message raised by the
// handler's own work would otherwise wait for the lock it already holds.
thread_local bool inHandler = false;
}  // namespace

QTLogService::QTLogService(const QString& path) : QObject(nullptr) {
    QMutexLocker locker(&mutex);
    LogFilePath = path;
}

void QTLogService::installLog() {
    qInstallMessageHandler(myMessageOutput);
}

void myMessageOutput(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (inHandler) return;
    inHandler = true;
    {
        QMutexLocker locker(&QTLogService::mutex);
        QString text = message;
        const int nul = text.indexOf(QChar(0));
        if (nul >= 0) text.truncate(nul);
        // One pass: markers inside the message are not expanded.
        const QString line = QStringLiteral("time: %1 | msg: %2 ")
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                      text);
        const QString& path = QTLogService::LogFilePath;
        // The file is made user-only before its first line; an empty path or
        // a missing folder drops the message.
        if (!path.isEmpty() && (QFileInfo::exists(path) || UserOnlyFiles::makeFile(path))) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
                file.write(line.toUtf8() + "\r\n");
                file.close();
            }
        }
    }
    inHandler = false;
}
