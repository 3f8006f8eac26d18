/*
 * Appends bytes to one file through a C stream whose handle the object owns, from open() until
 * close() or the destructor. Flushes and non-empty writes report false while no file is open,
 * whereas seek() then does nothing.
 */
#include "app/foundation/hook/QTFileOutputStream.h"

#include <QDebug>
#include <QMessageLogger>
#include <QString>

#include <cerrno>
#include <cstring>

QTFileOutputStream::QTFileOutputStream(const std::string& path) : path(path) {}

QTFileOutputStream::~QTFileOutputStream() { close(); }

bool QTFileOutputStream::open() {
    // Reopening first releases the earlier handle, which the assignment below would otherwise
    // leak.
    close();
    file = std::fopen(path.c_str(), "ab");
    if (file) return true;
    // Saved at once, because the logging calls below may change errno before it is printed.
    const int error = errno;
    QMessageLogger(nullptr, 0, nullptr).debug() << "QTFileOutputStream::open()";
    std::printf("open fail errno = %d reason = %s \n", error, std::strerror(error));
    std::fflush(stdout);
    QMessageLogger(nullptr, 0, nullptr).debug() << QString("open fail reason = %1 errno = %2")
                                    .arg(QString::fromLocal8Bit(std::strerror(error)))
                                    .arg(error);
    return false;
}

void QTFileOutputStream::seek(long offset) {
    if (file) std::fseek(file, offset, SEEK_SET);
}

bool QTFileOutputStream::write(const char* data, std::size_t length) {
    // Nothing to write counts as success, even without an open file.
    if (length == 0) return true;
    return file && std::fwrite(data, 1, length, file) == length;
}

bool QTFileOutputStream::write(const std::string& text) { return write(text.data(), text.size()); }

bool QTFileOutputStream::flush() { return file && std::fflush(file) == 0; }

void QTFileOutputStream::close() {
    if (!file) return;
    std::fclose(file);
    file = nullptr;
}
