#include "app/foundation/log/QTLogService.h"

#include "app/foundation/util/UserOnlyFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

QString QTLogService::LogFilePath;
QMutex QTLogService::mutex;

namespace {
// Set while this thread is inside the handler: a message raised by the
// handler's own work would otherwise wait for the lock it already holds.
thread_local bool inHandler = false;

// Lines made before the file was named, while holding; under the log mutex.
bool holding = false;
QByteArrayList held;

// The local time of now in the line's form. Pages log several lines each, so
// the text is made once per second. Called under the log mutex.
const QString& timeText() {
    static qint64 second = -1;
    static QString text;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != second) {
        second = now;
        text = QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    return text;
}

// Appends the bytes to the file at path, which is made user-only before its
// first line; nothing when it cannot be opened (an empty path, a missing
// folder). Called under the log mutex.
void append(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty()) return;
#ifdef Q_OS_UNIX
    // The handler runs for every message of every thread, page turns
    // included: the file stays open for the next line while its path is the
    // log's, rather than costing an open and a close per line.
    static QString openPath;
    static int fd = -1;
    if (path != openPath || fd < 0) {
        if (fd >= 0) ::close(fd);
        openPath = path;
        const QByteArray name = QFile::encodeName(path);
        fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && UserOnlyFiles::makeFile(path)) {
            fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        }
    }
    if (fd < 0) return;
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A failed write is not reported; the next line opens the file anew.
            ::close(fd);
            fd = -1;
            break;
        }
        data += written;
        left -= written;
    }
#else
    if (!QFileInfo::exists(path) && !UserOnlyFiles::makeFile(path)) return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(bytes);
        file.close();
    }
#endif
}
}  // namespace

QTLogService::QTLogService(const QString& path) : QObject(nullptr) {
    QMutexLocker locker(&mutex);
    LogFilePath = path;
    if (!held.isEmpty()) append(path, held.join());
    held.clear();
    holding = false;
}

void QTLogService::installLog() {
    qInstallMessageHandler(myMessageOutput);
}

void QTLogService::holdUntilStarted() {
    {
        QMutexLocker locker(&mutex);
        holding = LogFilePath.isEmpty();
    }
    qInstallMessageHandler(myMessageOutput);
}

void myMessageOutput(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (inHandler) return;
    inHandler = true;
    {
        QMutexLocker locker(&QTLogService::mutex);
        QString text = message;
        const int nul = text.indexOf(QChar(0));
        if (nul >= 0) text.truncate(nul);
        // One pass: markers inside the message are not expanded.
        const QString line = QStringLiteral("time: %1 | msg: %2 ").arg(timeText(), text);
        const QByteArray bytes = line.toUtf8() + "\r\n";
        if (!holding) {
            append(QTLogService::LogFilePath, bytes);
        } else if (held.size() < QTLogService::HeldLines) {
            held.append(bytes);
        }
        // The program ends here: a file named later would never hold it.
        if (type == QtFatalMsg && QTLogService::LogFilePath.isEmpty()) std::fputs(bytes.constData(), stderr);
    }
    inHandler = false;
}
