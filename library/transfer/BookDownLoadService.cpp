#include "library/transfer/BookDownLoadService.h"

#include "account/user/UserService.h"
#include "account/util/UiHandOver.h"
#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/http/CloudSettings.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "app/foundation/util/FileMD5Service.h"
#include "library/cache/FileType.h"
#include "library/cache/LibraryPathGuard.h"
#include "library/import/BookMetaLocalService.h"
#include "library/import/LibraryFileCheck.h"
#include "library/request/FileEntityService.h"
#include "library/transfer/FileExistService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

namespace {
// Beside the book files: a fetched file keeps its name there until it replaces the one in the folder.
const QString FetchFolder = QStringLiteral(".fetching");
}  // namespace

BookDownLoadService::BookDownLoadService(FileEntity* entity, ContentCheck readable)
    : entity(entity), readable(std::move(readable)), token(UserService::USER->userToken) {
    setAutoDelete(false);
}

void BookDownLoadService::run() {
    const QString stored = entity->bookPath;
    const QString name = stored.mid(stored.lastIndexOf(QLatin1Char('/')) + 1);
    relativePath = AppConfigService::getFilePath() + QLatin1Char('/') + name;
    // A server name reaches a path or an address only in the library's own form.
    absolutePath = LibraryPathGuard::bookFilePath(name);
    if (absolutePath.isEmpty()) {
        fail(QStringLiteral("文件名无效"));
        return;
    }
    const QDir folder = QFileInfo(absolutePath).dir();
    fetchedPath = folder.filePath(FetchFolder + QLatin1Char('/') + name);
    // A part an earlier fetch left in the folder itself is never taken for the book.
    QFile::remove(absolutePath + QStringLiteral(".part"));
    // A map keeps its name across saves: the file of that name here may be an
    // older copy, so a map is always fetched.
    const bool map = entity->bookType == static_cast<int>(FileType::MindMap);
    if (QFileInfo::exists(absolutePath) && !map) {
        if (LibraryFileCheck::isValid(absolutePath)) {
            adopt();
            return;
        }
        QFile::remove(absolutePath);
    }
    if (!CloudSettings::isSecureAddress(CloudSettings::resourceBaseUrl())) {
        fail(QStringLiteral("下载地址无效"));
        return;
    }
    // The check reports where this job and its receivers live.
    auto* exists = new FileExistService(token, entity, FileExistService::Ask::Held);
    exists->moveToThread(thread());
    connect(exists, &FileExistService::fileExist, this, [this](SevenFile stored) { fetch(stored); });
    connect(exists, &FileExistService::fileNotExist, this, [this] { fail(QStringLiteral("云端没有这个文件")); });
    connect(exists, &FileExistService::error, this, [this](FileEntity*, QString message) { fail(message); });
    exists->run();
}

void BookDownLoadService::fetch(const SevenFile& stored) {
    recordedHash = stored.sevenFileHash;
    if (!QDir().mkpath(QFileInfo(fetchedPath).absolutePath())) {
        fail(QStringLiteral("本地文件无法写入"));
        return;
    }
    const QString name = QFileInfo(absolutePath).fileName();
    FileEntityService().downLoadBookFile(token,
                                         CloudSettings::resourceBaseUrl()
                                             + QString::fromLatin1(QUrl::toPercentEncoding(name)),
                                         fetchedPath, this);
}

bool BookDownLoadService::fetchedIsWhole() const {
    // Hashed afresh: the fetch path is used again by the next fetch of the name.
    return LibraryFileCheck::isValid(fetchedPath) && FileMD5Service().md5file(fetchedPath) == recordedHash
           && (!readable || readable(fetchedPath));
}

void BookDownLoadService::onSuccess(QByteArray) {
    if (!fetchedIsWhole()) {
        QFile::remove(fetchedPath);
        const QString message = QStringLiteral("文件校验失败");
        if (entity->bookType == static_cast<int>(FileType::MindMap) && QFileInfo::exists(absolutePath)) {
            emit downLoadUnreadable(entity, message);
            deleteLater();
            return;
        }
        fail(message);
        return;
    }
    // One rename replaces an earlier copy: it is there, whole, until the new one is.
    if (std::rename(QFile::encodeName(fetchedPath).constData(), QFile::encodeName(absolutePath).constData()) != 0) {
        QFile::remove(fetchedPath);
        fail(QStringLiteral("本地文件无法写入"));
        return;
    }
    adopt();
}

void BookDownLoadService::onFail(int, QString message) {
    QFile::remove(fetchedPath + QStringLiteral(".part"));
    fail(message);
}

void BookDownLoadService::onProgress(qint64 done, qint64 total) { emit downLoadProgress(done, total, entity); }

void BookDownLoadService::adopt() {
    // The thumbnail is named after the file, which the item's name already is.
    FileEntity copy;
    copy.bookPath = relativePath;
    copy.coverPath = entity->coverPath;
    BookMetaLocalService meta(&copy, absolutePath);
    if (meta.init()) meta.loadAndSaveCover();
    meta.clear();
    FileEntity* item = entity;
    const QString relative = relativePath;
    const QString cover = copy.coverPath;
    // A map's later upload checks that the cloud copy is still the one it started from.
    const QString base = entity->bookType == static_cast<int>(FileType::MindMap)
                             ? FileMD5Service().md5file(absolutePath)
                             : entity->baseHash;
    // The shelf reads the item on the UI thread.
    UiHandOver::run([item, relative, cover, base] {
        item->bookPath = relative;
        item->coverPath = cover;
        item->baseHash = base;
        item->isDownLoad = 1;
        FileEntityService::updateBook(item);
    });
    emit downLoadSuccess(entity);
    deleteLater();
}

void BookDownLoadService::fail(const QString& message) {
    emit downLoadFail(entity, message, relativePath);
    deleteLater();
}
