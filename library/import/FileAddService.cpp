#include "library/import/FileAddService.h"

#include "account/config/UserConfigService.h"
#include "account/user/UserService.h"
#include "account/util/ReplyValues.h"
#include "account/util/UiHandOver.h"
#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/record/Category.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "app/foundation/system/FontService.h"
#include "app/foundation/util/FileNameService.h"
#include "library/LibraryLog.h"
#include "library/cache/CategoryUIService.h"
#include "library/cache/FileType.h"
#include "library/cache/FileTypeService.h"
#include "library/cache/FileUIService.h"
#include "library/db/BookBatch.h"
#include "library/db/BookDatabase.h"
#include "library/import/BookMetaLocalService.h"
#include "library/import/FileHashCache.h"
#include "library/import/LibraryFileCheck.h"
#include "library/import/TxtEncoding.h"
#include "library/request/FileEntityService.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThreadPool>

namespace {
constexpr int kGuessBytes = 2000;

bool isType(const FileEntity* entity, FileType type) { return entity->bookType == static_cast<int>(type); }

// Writes the bytes through a temporary file that becomes `to` only on commit.
bool writeWhole(const QString& to, const QByteArray& bytes) {
    QSaveFile out(to);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

// An existing file at `to` is kept when valid and removed otherwise; true
// when it is kept.
bool keepExisting(const QString& to) {
    if (!QFileInfo::exists(to)) return false;
    if (LibraryFileCheck::isValid(to)) return true;
    QFile::remove(to);
    return false;
}

// The metadata and cover of an EPUB in the library; false when the core
// cannot open it or read its metadata (opening only prepares the file).
bool readEpub(FileEntity* entity, const QString& path) {
    BookMetaLocalService meta(entity, path);
    const bool opened = meta.init() && meta.loadBookInfo() == 0;
    if (opened) meta.loadAndSaveCover();
    meta.clear();
    return opened;
}
}  // namespace

FileAddService::FileAddService() { setAutoDelete(false); }

FileAddService::FileAddService(QString userId, QString token, int categoryId, QList<FileEntity*>* entities,
                               UserConfigService* settings, bool registerOnly)
    : registerOnly(registerOnly), entities(entities), userId(std::move(userId)), categoryId(categoryId),
      token(std::move(token)), settings(settings) {
    setAutoDelete(false);
}

QString FileAddService::makeNewBookPath(const QString& fileName) {
    return AppConfigService::getFilePath() + QLatin1Char('/') + fileName;
}

bool FileAddService::copy(const QString& from, const QString& to) {
    if (keepExisting(to)) return true;
    QFile in(from);
    QSaveFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        qCDebug(libraryLog) << "copy faile......";
        return false;
    }
    // The copy is hashed as it is written, so the check costs no second read.
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(chunk.data(), chunk.size());
        if (read < 0) return false;
        if (read == 0) break;
        hash.addData(chunk.constData(), static_cast<int>(read));
        if (out.write(chunk.constData(), read) != read) return false;
    }
    const QString promised = LibraryFileCheck::promisedMd5(QFileInfo(to).fileName());
    if (!promised.isEmpty() && QString::fromLatin1(hash.result().toHex()) != promised) return false;
    return out.commit();
}

bool FileAddService::copyTxtFile(const QString& to, const QString& from) {
    if (keepExisting(to)) return true;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray content = in.readAll();
    const QString guess = TxtEncoding::guess(content.left(kGuessBytes), content.size() > kGuessBytes);
    bool converted = false;
    const QByteArray text = TxtEncoding::toUtf8(content, guess, &converted);
    qCDebug(libraryLog) << " fileCode : " << guess << (converted ? "converted" : "copied");
    return writeWhole(to, text);
}

QString FileAddService::checkFileCode(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    const QByteArray sample = file.read(kGuessBytes);
    return TxtEncoding::guess(sample, file.size() > sample.size());
}

FileAddService::ImportResult FileAddService::importFile(FileEntity* entity) {
    const QString source = entity->bookPath;
    entity->bookType = FileTypeService::getBookType(source);
    // A new mind map is written into the library by the editor itself.
    if (isType(entity, FileType::MindMap) && QDir::isRelativePath(source)) return ImportResult::Imported;
    if (isType(entity, FileType::Other)) return ImportResult::Refused;
    const QString md5 = FileHashCache::md5(source);
    if (md5.isEmpty()) return ImportResult::CopyFailed;
    const QString relative = makeNewBookPath(FileNameService().md5FileName(md5, source));
    const QString absolute = AppConfigService::getBasePath() + QLatin1Char('/') + relative;
    const bool copied = isType(entity, FileType::Txt) ? copyTxtFile(absolute, source) : copy(source, absolute);
    if (!copied) return ImportResult::CopyFailed;
    entity->md5FileName = md5;
    entity->bookPath = relative;
    if (isType(entity, FileType::Epub) && !readEpub(entity, absolute)) return ImportResult::Unreadable;
    if (isType(entity, FileType::Font)) entity->bookName = FontService().loadFontFamilyFromFiles(source);
    if ((isType(entity, FileType::Epub) || isType(entity, FileType::Txt)) && entity->bookName.isEmpty())
        entity->bookName = FileNameService().getFileNameNoExtend(source);
    return ImportResult::Imported;
}

void FileAddService::run() { addBook(); }

void FileAddService::addBook() {
    if (registerOnly) {
        FileEntityService().addBookksToServer(token, categoryId, entities, this);
        return;
    }
    auto* imported = new QList<FileEntity*>();
    QString unreadable;
    for (FileEntity* entity : *entities) {
        if (entity->bookId != -1) continue;
        const QString name = QFileInfo(entity->bookPath).fileName();
        switch (importFile(entity)) {
        case ImportResult::Imported:
            imported->append(entity);
            localAuthorPublisher.insert(entity->md5FileName, qMakePair(entity->author, entity->publisher));
            break;
        case ImportResult::Unreadable:
            if (unreadable.isEmpty()) unreadable = QStringLiteral("以下电子书无法识别   :   ");
            unreadable += QFileInfo(entity->bookPath).fileName() + QLatin1Char('\n');
            break;
        case ImportResult::CopyFailed:
            message += QStringLiteral("文件无法复制 : ") + name + QLatin1Char('\n');
            break;
        case ImportResult::Refused:
            message += QStringLiteral("不支持的文件 : ") + name + QLatin1Char('\n');
            break;
        }
    }
    message += unreadable;
    if (imported->isEmpty()) {
        delete imported;
        fail(message.isEmpty() ? QStringLiteral("没有要添加的电子书!!") : message);
        return;
    }
    // The request reads the list while it builds its body, before this returns.
    FileEntityService().addBookksToServer(token, categoryId, imported, this);
    delete imported;
}

void FileAddService::fail(const QString& text) {
    emit addBookFail(this, text);
    deleteLater();
}

void FileAddService::onSuccess(QByteArray body) {
    const QJsonValue data = QJsonDocument::fromJson(body).object().value(QStringLiteral("data"));
    if (!data.isArray()) {
        emit addBookFail(this, QStringLiteral("数据解析失败,请联系客服 !!"));
        return;
    }
    auto* added = new QList<FileEntity*>();
    long long newest = 0;
    const QString owner = UserService::USER->userId;
    for (const QJsonValue& value : data.toArray()) {
        const QJsonObject record = value.toObject();
        auto* entity = new FileEntity();
        entity->userId = owner;
        entity->bookId = record.value(QStringLiteral("bookId")).toInt();
        entity->categoryId = record.value(QStringLiteral("categoryId")).toInt();
        entity->bookName = record.value(QStringLiteral("bookName")).toString();
        entity->bookPath = record.value(QStringLiteral("bookPath")).toString();
        entity->author = record.value(QStringLiteral("author")).toString();
        entity->md5FileName = FileUIService::bareMd5(record.value(QStringLiteral("md5FileName")).toString());
        entity->coverPath = record.value(QStringLiteral("coverPath")).toString();
        entity->source = record.value(QStringLiteral("source")).toString();
        entity->bookType = record.value(QStringLiteral("fileType")).toInt();
        entity->isUpLoad = 0;
        entity->isDownLoad = 1;
        entity->times = ReplyValues::longLongOr0(record.value(QStringLiteral("createDate")));
        const auto local = localAuthorPublisher.value(entity->md5FileName);
        if (entity->author.isEmpty()) entity->author = local.first;
        entity->publisher = record.value(QStringLiteral("publisher")).toString();
        if (entity->publisher.isEmpty()) entity->publisher = local.second;
        newest = std::max(newest, static_cast<long long>(entity->times));
        added->append(entity);
    }
    if (newest != 0 && settings) settings->saveBookLastTimesByUserId(newest);
    BookBatch batch;
    batch.saved = *added;
    BookDatabase().applyBatch(batch);
    const QList<FileEntity*> entries = *added;
    UiHandOver::run([entries] {
        for (FileEntity* entity : entries) FileUIService::addToCache(entity, true);
    });
    emit addBookFinish(added, this, message);
}

void FileAddService::onFail(int, QString text) { emit addBookFail(this, text); }

void FileAddService::checkExistFile(QStringList paths) {
    // The job owns itself until it has answered, so it outlives the hashing.
    FileAddService* self = this;
    QThreadPool::globalInstance()->start([self, paths] {
        QStringList digests;
        for (const QString& path : paths) digests << FileHashCache::md5(QFileInfo(path).absoluteFilePath());
        // The caches are read on the UI thread, where this job lives.
        QMetaObject::invokeMethod(self, [self, paths, digests] {
            QStringList fresh;
            QString lines;
            for (int i = 0; i < paths.size(); ++i) {
                const FileEntity* held = digests.at(i).isEmpty() ? nullptr : FileUIService::FileMD5Map->value(digests.at(i));
                if (!held) {
                    fresh << paths.at(i);
                    continue;
                }
                const Category* category = CategoryUIService::CategoryMap->value(held->categoryId);
                lines += QLatin1Char('"') + (category ? category->categoryName : QString()) + QLatin1Char('"')
                         + QStringLiteral(" 分类中已经存在 : ") + QFileInfo(paths.at(i)).fileName() + QLatin1Char('\n');
            }
            emit self->existChecked(fresh, lines);
            self->deleteLater();
        }, Qt::QueuedConnection);
    });
}
