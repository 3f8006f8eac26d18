/*
 * Starts a download unless the target file is already there, and turns the listener callbacks into
 * signals that carry the url, path and tag given at construction.
 */
#include "app/foundation/http/FileDownLoadService.h"

#include "app/foundation/http/PlainTextResultListener.h"

#include <QFile>

FileDownLoadService::FileDownLoadService(QString url, QString filePath, QString tag)
    : filePath(std::move(filePath)), url(std::move(url)), tag(std::move(tag)) {}

void FileDownLoadService::startDownload() {
    // Only existence is checked, so an older or empty file also counts as downloaded.
    if (QFile::exists(filePath)) {
        emit downLoadSuccess(url, filePath, tag);
        return;
    }
    runDownLoad(url, filePath, new PlainTextResultListener(this));
}

void FileDownLoadService::onSuccess(QByteArray) {
    emit downLoadSuccess(url, filePath, tag);
}

void FileDownLoadService::onFail(int, QString message) {
    emit downLoadFail(url, filePath, tag, message);
}

void FileDownLoadService::onProgress(qint64 done, qint64 total) {
    emit downLoadProgress(done, total, url, filePath, tag);
}
