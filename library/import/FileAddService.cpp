/*
 * Copies picked files into the library, registers them with the server and stores the records it
 * answers. addBook imports each new file and sends the batch, at once or after takeSentRows has
 * removed what an earlier batch already registered. The answer ends in onSuccess, which goes on to
 * store, or in onFail. The digests of a batch are noted in the user's settings before the request
 * and removed once the outcome is settled, so a note left over marks a file that the server may
 * hold. The lists toSend, taken and createdFiles carry the job's state between these steps.
 */
#include "library/import/FileAddService.h"

#include "account/config/UserConfigService.h"
#include "account/user/UserService.h"
#include "account/util/ReplyValues.h"
#include "account/util/UiHandOver.h"
#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/http/FailureCode.h"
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

#include <algorithm>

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

// A failure the API server gave with its own status, or a connection it
// refused: nothing of the request was registered. After a time-out or a
// broken reply the server may hold it all.
bool registeredNothing(int code) {
    switch (failureCodeOf(code)) {
    case FailureCode::Unspecified:
    case FailureCode::DataFormat:
    case FailureCode::Unlisted:
    case FailureCode::TimedOut:
    case FailureCode::Transport:
        return false;
    // A FailureCode that is not listed above counts as nothing registered, which lets onFail
    // delete library files. A new code that leaves the outcome open has to be added to the cases
    // above.
    default:
        return true;
    }
}

// Items without a digest are left out, such as a new mind map, for which importFile computes none;
// they are therefore not noted as sent.
QStringList md5sOf(const QList<FileEntity*>& entities) {
    QStringList md5s;
    for (const FileEntity* entity : entities)
        if (!entity->md5FileName.isEmpty()) md5s << entity->md5FileName;
    return md5s;
}

// Hands the book list the server answered to the import that asked for it.
class SentRowsLookup : public BusinessResultListener {
public:
    explicit SentRowsLookup(FileAddService* job) : job(job) {}
    void onSuccess(QByteArray body) override { job->takeSentRows(body); }
    // Without the list the import sends all its files.
    void onFail(int, QString) override { job->takeSentRows(QByteArray()); }

private:
    FileAddService* job;
};

// The metadata and cover of an EPUB in the library; false when the core
// cannot open it or read its metadata (opening only prepares the file).
bool readEpub(FileEntity* entity, const QString& path) {
    BookMetaLocalService meta(entity, path);
    const bool opened = meta.init() && meta.loadBookInfo() == 0;
    if (opened) meta.loadAndSaveCover();
    // Reached after a failed init or loadBookInfo as well, so the reader is closed in either case.
    meta.clear();
    return opened;
}
}  // namespace

FileAddService::FileAddService() { setAutoDelete(false); }

FileAddService::FileAddService(QString userId, QString token, int categoryId, QList<FileEntity*>* entities,
                               UserConfigService* settings, bool registerOnly)
    : registerOnly(registerOnly), entities(entities), userId(std::move(userId)), categoryId(categoryId),
      token(std::move(token)), settings(settings) {
    // The job also receives the server's answer in onSuccess and onFail, so a QThreadPool must not
    // delete it as soon as run() returns.
    setAutoDelete(false);
}

// The result is relative to the base path. importFile puts the base path before it to reach the
// file, but stores this short form in the item.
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
    // 1 << 20 is 1,048,576 bytes, so a large file passes through in pieces of at most 1 MiB
    // instead of being held in memory whole.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(chunk.data(), chunk.size());
        // Leaving before commit makes QSaveFile discard what was written, so a partial copy does
        // not appear under the final name.
        if (read < 0) return false;
        if (read == 0) break;
        hash.addData(chunk.constData(), static_cast<int>(read));
        if (out.write(chunk.constData(), read) != read) return false;
    }
    const QString promised = LibraryFileCheck::promisedMd5(QFileInfo(to).fileName());
    // The target's name carries the digest that importFile took earlier. A source that changed
    // between hashing and copying no longer matches it, and the copy is given up. A name that
    // promises no digest skips the comparison.
    if (!promised.isEmpty() && QString::fromLatin1(hash.result().toHex()) != promised) return false;
    return out.commit();
}

bool FileAddService::copyTxtFile(const QString& to, const QString& from) {
    if (keepExisting(to)) return true;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray content = in.readAll();
    // The guess rests on the first 2000 bytes. The second argument tells it that the sample was
    // cut, which can happen in the middle of a multi-byte character.
    const QString guess = TxtEncoding::guess(content.left(kGuessBytes), content.size() > kGuessBytes);
    bool converted = false;
    const QByteArray text = TxtEncoding::toUtf8(content, guess, &converted);
    qCDebug(libraryLog) << " fileCode : " << guess << (converted ? "converted" : "copied");
    // Unlike copy(), no digest is compared: the name carries the digest of the source, and
    // converted text has other bytes.
    return writeWhole(to, text);
}

// Guesses from the same leading bytes as copyTxtFile but reads no more than those. An empty result
// means that the file could not be opened.
QString FileAddService::checkFileCode(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    const QByteArray sample = file.read(kGuessBytes);
    return TxtEncoding::guess(sample, file.size() > sample.size());
}

// bookPath enters as the source and becomes the library path only after the copy has succeeded. A
// Refused or CopyFailed item therefore still names its source, while an Unreadable one already
// names the library file, which the caller may have to delete. created is likewise written only
// after a successful copy, so the caller has to initialise it.
FileAddService::ImportResult FileAddService::importFile(FileEntity* entity, bool* created) {
    const QString source = entity->bookPath;
    entity->bookType = FileTypeService::getBookType(source);
    // A new mind map is written into the library by the editor itself.
    if (isType(entity, FileType::MindMap) && QDir::isRelativePath(source)) return ImportResult::Imported;
    if (isType(entity, FileType::Other)) return ImportResult::Refused;
    const QString md5 = FileHashCache::md5(source);
    if (md5.isEmpty()) return ImportResult::CopyFailed;
    // The name is built from the digest of the source's bytes, so the same content picked again
    // leads to the same library file, even for a TXT whose stored bytes were converted.
    const QString relative = makeNewBookPath(FileNameService().md5FileName(md5, source));
    const QString absolute = AppConfigService::getBasePath() + QLatin1Char('/') + relative;
    // Asked before copying, because afterwards the file exists in either case. An invalid file
    // that the copy replaced also counts as existing, so created is false for it.
    const bool existed = QFileInfo::exists(absolute);
    const bool copied = isType(entity, FileType::Txt) ? copyTxtFile(absolute, source) : copy(source, absolute);
    if (!copied) return ImportResult::CopyFailed;
    if (created) *created = !existed;
    entity->md5FileName = md5;
    entity->bookPath = relative;
    if (isType(entity, FileType::Epub) && !readEpub(entity, absolute)) return ImportResult::Unreadable;
    if (isType(entity, FileType::Font)) entity->bookName = FontService().loadFontFamilyFromFiles(source);
    // An EPUB may give no usable title, and a TXT has none to read; the source's file name then
    // serves as the book's name.
    if ((isType(entity, FileType::Epub) || isType(entity, FileType::Txt)) && entity->bookName.isEmpty())
        entity->bookName = FileNameService().getFileNameNoExtend(source);
    return ImportResult::Imported;
}

void FileAddService::run() { addBook(); }

void FileAddService::addBook() {
    // Nothing is imported in this mode. toSend and createdFiles stay empty, so onFail has no notes
    // or files to take back.
    if (registerOnly) {
        FileEntityService().addBookksToServer(token, categoryId, entities, this);
        return;
    }
    QString unreadable;
    for (FileEntity* entity : *entities) {
        // An id of -1 marks an item that is not registered yet; items with another id are passed
        // over.
        if (entity->bookId != -1) continue;
        const QString name = QFileInfo(entity->bookPath).fileName();
        bool created = false;
        switch (importFile(entity, &created)) {
        case ImportResult::Imported:
            toSend.append(entity);
            // Only files that this job created are remembered for removal. One that was there
            // before may belong to another item and has to survive a refused request.
            if (created) createdFiles << entity->bookPath;
            // Kept by digest because store builds new entities from the server's records and needs
            // these values where a record leaves them blank.
            localAuthorPublisher.insert(entity->md5FileName, qMakePair(entity->author, entity->publisher));
            break;
        case ImportResult::Unreadable:
            if (unreadable.isEmpty()) unreadable = QStringLiteral("以下电子书无法识别   :   ");
            unreadable += QFileInfo(entity->bookPath).fileName() + QLatin1Char('\n');
            if (created) dropLibraryFile(entity->bookPath);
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
    // Nothing is left to send, either because no item was new, which gives the fixed text, or
    // because each new one failed, which gives the collected lines.
    if (toSend.isEmpty()) {
        fail(message.isEmpty() ? QStringLiteral("没有要添加的电子书!!") : message);
        return;
    }
    UserConfigService* notes = sentNotes();
    const QStringList noted = notes ? notes->getSentImports() : QStringList();
    const QStringList md5s = md5sOf(toSend);
    const bool sentBefore =
        std::any_of(md5s.cbegin(), md5s.cend(), [&noted](const QString& md5) { return noted.contains(md5); });
    // A digest still noted means that an earlier request with this file had no settled outcome, so
    // the server's rows are looked up before anything is sent again. sentBefore can be true only
    // when notes is not null, which the lookup below relies on.
    if (!sentBefore) {
        sendBatch();
        return;
    }
    // The rows of an earlier batch come after the book list's mark, in the list.
    FileEntityService().syncBookFromServer(token, notes->getBookLastTimesByUserId(), 2, new SentRowsLookup(this),
                                           nullptr);
}

void FileAddService::takeSentRows(const QByteArray& reply) {
    UserConfigService* notes = sentNotes();
    const QStringList noted = notes ? notes->getSentImports() : QStringList();
    // The empty reply that SentRowsLookup passes on failure parses to no rows, so toSend stays
    // complete and is sent.
    const QJsonArray rows = QJsonDocument::fromJson(reply).object().value(QStringLiteral("data")).toArray();
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QString md5 = FileUIService::bareMd5(row.value(QStringLiteral("md5FileName")).toString());
        // A deleted row does not stand for a registered file, and a row without a note did not
        // come from an unsettled batch; the file is sent in both cases.
        if (row.value(QStringLiteral("isDel")).toBool() || !noted.contains(md5)) continue;
        const auto sent = std::find_if(toSend.begin(), toSend.end(),
                                       [&md5](const FileEntity* entity) { return entity->md5FileName == md5; });
        if (sent == toSend.end()) continue;
        // One row settles one file. If the same content was picked twice and the server has one
        // row for it, the second item is still sent.
        toSend.erase(sent);
        taken.append(row);
    }
    // With three files of which two had rows, one goes out now, and onSuccess later joins the two
    // taken rows to the answer.
    if (!toSend.isEmpty()) {
        sendBatch();
        return;
    }
    // The server holds every file already: no request, so the job frees itself.
    store(taken);
    deleteLater();
}

void FileAddService::sendBatch() {
    // Noted before the request, so that the notes are there for the next import even if the
    // program ends or the reply is lost in between.
    if (UserConfigService* notes = sentNotes()) notes->addSentImports(md5sOf(toSend));
    // The request reads the list while it builds its body, before this returns.
    FileEntityService().addBookksToServer(token, categoryId, &toSend, this);
}

UserConfigService* FileAddService::sentNotes() const {
    // After a change of account the settings may belong to someone else. Null then keeps this
    // job's digests out of that user's notes, and callers have to test for it.
    return settings && settings->getUserId() == userId ? settings : nullptr;
}

void FileAddService::dropLibraryFile(const QString& bookPath) const {
    // deleteFile takes an item, so a temporary one is built with the path, the owner and the id -1
    // of an unregistered book.
    FileEntity unregistered;
    unregistered.userId = userId;
    unregistered.bookId = -1;
    unregistered.bookPath = bookPath;
    FileUIService::deleteFile(&unregistered);
}

// For endings without a request, where the job has to free itself. onFail emits the same signal
// but does not free the job.
void FileAddService::fail(const QString& text) {
    emit addBookFail(this, text);
    deleteLater();
}

void FileAddService::onSuccess(QByteArray body) {
    const QJsonValue data = QJsonDocument::fromJson(body).object().value(QStringLiteral("data"));
    // What the server stored is unknown here, so notes and library files are left in place and the
    // next import of these files asks the server first.
    if (!data.isArray()) {
        emit addBookFail(this, QStringLiteral("数据解析失败,请联系客服 !!"));
        return;
    }
    QJsonArray records = taken;
    for (const QJsonValue& value : data.toArray()) records.append(value);
    store(records);
}

void FileAddService::store(const QJsonArray& records) {
    auto* added = new QList<FileEntity*>();
    const QString owner = UserService::USER->userId;
    for (const QJsonValue& value : records) {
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
        // A row taken from the book list carries its change time instead.
        entity->times = ReplyValues::longLongOr0(record.value(QStringLiteral("createDate")));
        if (entity->times == 0) entity->times = ReplyValues::longLongOr0(record.value(QStringLiteral("updateDate")));
        // The server's values win, and the file's own metadata only fills blanks. For a digest
        // without an entry value() returns two empty strings, so the field stays empty.
        const auto local = localAuthorPublisher.value(entity->md5FileName);
        if (entity->author.isEmpty()) entity->author = local.first;
        entity->publisher = record.value(QStringLiteral("publisher")).toString();
        if (entity->publisher.isEmpty()) entity->publisher = local.second;
        added->append(entity);
    }
    BookBatch batch;
    batch.saved = *added;
    // The notes go only once the rows are in the local table; if writing fails, a later import can
    // still fetch them from the server. The digests of added are included because rows taken from
    // the book list have left toSend.
    if (BookDatabase().applyBatch(batch)) {
        if (UserConfigService* notes = sentNotes()) notes->removeSentImports(md5sOf(toSend) + md5sOf(*added));
    }
    // The task works on its own copy of the list, since added itself is handed to the receivers of
    // the signal below.
    const QList<FileEntity*> entries = *added;
    UiHandOver::run([entries] {
        for (FileEntity* entity : entries) FileUIService::addToCache(entity, true);
    });
    emit addBookFinish(added, this, message);
}

void FileAddService::onFail(int code, QString text) {
    // After a clear refusal the notes and the files made by this job are taken back. After a
    // time-out both stay, because the server may hold rows that need these files.
    if (registeredNothing(code)) {
        if (UserConfigService* notes = sentNotes()) notes->removeSentImports(md5sOf(toSend));
        for (const QString& bookPath : qAsConst(createdFiles)) dropLibraryFile(bookPath);
    }
    emit addBookFail(this, text);
}

void FileAddService::checkExistFile(QStringList paths) {
    // The job owns itself until it has answered, so it outlives the hashing.
    FileAddService* self = this;
    QThreadPool::globalInstance()->start([self, paths] {
        QStringList digests;
        // One digest is added per path, empty or not, so both lists can be read with the same
        // index below.
        for (const QString& path : paths) digests << FileHashCache::md5(QFileInfo(path).absoluteFilePath());
        // The caches are read on the UI thread, where this job lives.
        QMetaObject::invokeMethod(self, [self, paths, digests] {
            QStringList fresh;
            QString lines;
            for (int i = 0; i < paths.size(); ++i) {
                // A file that could not be hashed has an empty digest and counts as new;
                // importFile answers CopyFailed if hashing it fails again.
                const FileEntity* held = digests.at(i).isEmpty() ? nullptr : FileUIService::FileMD5Map->value(digests.at(i));
                if (!held) {
                    fresh << paths.at(i);
                    continue;
                }
                // The category may be absent from the cache; the line then shows an empty pair of
                // quotes instead of a name.
                const Category* category = CategoryUIService::CategoryMap->value(held->categoryId);
                lines += QLatin1Char('"') + (category ? category->categoryName : QString()) + QLatin1Char('"')
                         + QStringLiteral(" 分类中已经存在 : ") + QFileInfo(paths.at(i)).fileName() + QLatin1Char('\n');
            }
            emit self->existChecked(fresh, lines);
            self->deleteLater();
        }, Qt::QueuedConnection);
    });
}
