/*
 * Stores marks in one SQLite table where user, book and start number identify a row, so a user has
 * at most one mark at each start of a book. Loads share one select list and createStress, while
 * writes bind their values by name from allFields or keyOf. Single marks go through
 * saveOrUpdateStress, which chooses between insert and update; writeBatch applies many changes as
 * one transaction, and rewriteBatch puts a read and the caller's decision in front of it.
 */
#include "reader/engine/stress/StressDBService.h"

#include "reader/engine/api/Stress.h"
#include "reader/engine/stress/StressQueryParameter.h"

#include <QDebug>
#include <QSqlError>

namespace {

const QString Table = QStringLiteral("StressStress");

// The insert in writeBatch lists its placeholders in this same order, so a column added here must
// be added there at the same place, and in CreateStatement as well.
const QString Columns = QStringLiteral(
    "stressId,userId,bookId,content,commentcontent,stressType,dataType,color,background,"
    "startNumber,endNumber,times,upload,deleted");

// The column order of every load; createStress reads by these positions.
const QString SelectColumns = QStringLiteral(
    "select stressId, userId, bookId, content, commentcontent, stressType, dataType, color, background, "
    "startNumber, endNumber, upload, times, deleted FROM ");

// stressId is not part of the key, so nothing stops two rows from sharing one. bookId is bound as
// text, but the column's INTEGER affinity makes SQLite store "42" as the number 42; createStress
// turns it back into text.
const QString CreateStatement = "CREATE TABLE IF NOT EXISTS " + Table +
                                " (stressId INTEGER,userId TEXT NOT NULL,bookId INTEGER NOT NULL,"
                                "content TEXT NOT NULL,commentcontent TEXT,stressType INTEGER,dataType INTEGER,"
                                "color TEXT,background TEXT,startNumber INTEGER NOT NULL,endNumber INTEGER NOT NULL,"
                                "times INTEGER NOT NULL,upload INTEGER NOT NULL,deleted INTEGER NOT NULL,"
                                "PRIMARY KEY(userId,bookId,startNumber))";

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

std::string utf8(const QVariant& value) { return value.toString().toStdString(); }

// Covers the 14 columns, keyed by placeholder name, so the order of entries does not matter.
// textStart and textEnd must be set, since both are dereferenced.
QVariantMap allFields(Stress* stress) {
    return {{":stressId", stress->stressId},
            {":userId", text(stress->userId)},
            {":bookId", text(stress->bookId)},
            {":content", text(stress->content)},
            {":commentcontent", text(stress->commentcontent)},
            {":stressType", stress->stressType},
            {":dataType", stress->dataType},
            {":color", text(stress->color)},
            {":background", text(stress->background)},
            {":startNumber", qint64(stress->textStart->getCurrentNumber())},
            {":endNumber", qint64(stress->textEnd->getCurrentNumber())},
            {":times", stress->times},
            {":upload", stress->upload},
            {":deleted", stress->deleted}};
}

}  // namespace

// IF NOT EXISTS leaves an existing table as it is, so a key differing from CreateStatement is a
// matter for the second step. The 3 equals the number of key columns there; change the two
// together.
bool StressDBService::createTable() {
    return exec(QStringLiteral("StressDBService::createTable"), CreateStatement) &&
           widenPrimaryKey(QStringLiteral("StressDBService::createTable"), Table, 3, CreateStatement, Columns);
}

// Reads the current row into a new Stress that the caller must take over.
Stress* StressDBService::createStress(const QSqlQuery& query) {
    auto* stress = new Stress();
    stress->stressId = query.value(0).toLongLong();
    stress->userId = utf8(query.value(1));
    stress->bookId = utf8(query.value(2));
    stress->content = utf8(query.value(3));
    stress->commentcontent = utf8(query.value(4));
    stress->stressType = query.value(5).toInt();
    stress->dataType = query.value(6).toInt();
    stress->color = utf8(query.value(7));
    stress->background = utf8(query.value(8));
    stress->setTextStart(query.value(9).toLongLong());
    stress->setTextEnd(query.value(10).toLongLong());
    // In SelectColumns upload comes before times, the reverse of Columns, hence 11 and 12 in this
    // order.
    stress->upload = query.value(11).toInt();
    stress->times = query.value(12).toLongLong();
    stress->deleted = query.value(13).toInt();
    return stress;
}

// The condition is joined directly to the table name, so it must begin with a space. Rows are
// appended to list as raw pointers, and whoever holds the list has to free them.
bool StressDBService::load(const QString& connection, const QString& condition, const QVariantMap& values,
                           QList<Stress*>* list) {
    return exec(connection, SelectColumns + Table + condition, values,
                [this, list](const QSqlQuery& row) { list->append(createStress(row)); });
}

// Gives the newest marks first and hides those flagged as deleted. The parameter's userId and
// bookId are pointers and must be set.
void StressDBService::loadStresses(StressQueryParameter* parameter, QList<Stress*>* list) {
    const QString condition =
        QStringLiteral(" WHERE userId = :userId AND bookId = :bookId AND deleted = 0 ORDER BY times DESC");
    // Logs the statement with its placeholders, not the bound user and book.
    qDebug() << "StressDBService::loadStresses" << SelectColumns + Table + condition;
    load(QStringLiteral("StressDBService::loadStresses"), condition,
         {{":userId", text(*parameter->userId)}, {":bookId", text(*parameter->bookId)}}, list);
}

// Same selection and order as loadStresses, narrowed to four stress types.
void StressDBService::loadNote(StressQueryParameter* parameter, QList<Stress*>* list) {
    load(QStringLiteral("StressDBService::loadNote"),
         QStringLiteral(" WHERE userId = :userId AND bookId = :bookId AND deleted = 0"
                        " AND stressType IN (2, 10, 3, 5) ORDER BY times DESC"),
         {{":userId", text(*parameter->userId)}, {":bookId", text(*parameter->bookId)}}, list);
}

// There is no test on deleted here, so a mark deleted but not yet uploaded is returned too and its
// deletion can still be passed on.
void StressDBService::loadStressesNoneUpload(const QString& bookId, const QString& userId, QList<Stress*>* list) {
    load(QStringLiteral("StressDBService::loadStressesNoneUpload"),
         QStringLiteral(" WHERE userId = :userId AND bookId = :bookId AND upload = 0"),
         {{":userId", userId}, {":bookId", bookId}}, list);
}

// A plain insert, which fails on the primary key when a row for the same user, book and start
// exists, even one flagged as deleted. saveOrUpdateStress checks for that first.
bool StressDBService::saveStress(Stress* stress) {
    return exec(QStringLiteral("StressDBService::saveStress"),
                "insert into " + Table +
                    "(stressId, userId, bookId, content, commentcontent, stressType, dataType, color, background, "
                    "startNumber, endNumber, times, upload, deleted)  values(:stressId, :userId, :bookId, :content, "
                    ":commentcontent, :stressType, :dataType, :color, :background, :startNumber, :endNumber, "
                    ":times, :upload, :deleted)",
                allFields(stress));
}

// nullif turns an id of -1 into null and coalesce then falls back to the stored id: over a row
// with id 57, a mark with id -1 keeps 57, while one with id 80 writes 80. The start number only
// selects the row, so a mark whose start has moved does not find its old row.
bool StressDBService::updateStress(Stress* stress) {
    // A mark made where a deleted one waits to be sent takes that one's id:
    // the push then changes that mark, which the note server would otherwise
    // take for another mark at the same start and keep.
    return exec(QStringLiteral("StressDBService::updateStress"),
                "update " + Table +
                    " set stressId = coalesce(nullif(:stressId, -1), stressId), content = :content,"
                    " commentcontent = :commentcontent, stressType = :stressType, dataType = :dataType, "
                    "color = :color, background = :background,"
                    " endNumber = :endNumber, times =:times,"
                    " upload = :upload, deleted = :deleted where startNumber = :startNumber"
                    " AND userId = :userId AND bookId = :bookId",
                allFields(stress));
}

// The start comes from getNumber() here but from textStart in allFields; the two must agree for a
// saved row to be found again.
QVariantMap StressDBService::keyOf(Stress* stress) const {
    return {{":startNumber", stress->getNumber()},
            {":userId", text(stress->userId)},
            {":bookId", text(stress->bookId)}};
}

// Rows flagged as deleted count as existing because they still occupy the key. found changes only
// when a row arrives, so a failed query reads like an absent mark.
bool StressDBService::isExistStressByNumber(Stress* stress) {
    bool found = false;
    exec(QStringLiteral("StressDBService::isExistStressByNumber"),
         " select * FROM " + Table + " WHERE startNumber=:startNumber AND userId=:userId AND bookId=:bookId",
         keyOf(stress), [&found](const QSqlQuery&) { found = true; });
    return found;
}

// Where a row flagged as deleted holds the start, the update reuses it and overwrites the flag
// with the mark's own.
bool StressDBService::saveOrUpdateStress(Stress* stress) {
    return isExistStressByNumber(stress) ? updateStress(stress) : saveStress(stress);
}

// Removes the row itself, so unlike a mark flagged as deleted it no longer shows up in
// loadStressesNoneUpload.
bool StressDBService::deleteStress(Stress* stress) {
    return exec(QStringLiteral("StressDBService::deleteStress"),
                "delete from " + Table + " where startNumber = :startNumber AND userId=:userId AND bookId=:bookId",
                keyOf(stress));
}

bool StressDBService::writeBatch(const std::vector<Stress>& saved, const std::vector<Stress>& removed) {
    bool written = false;
    onConnection(QStringLiteral("StressDBService::writeBatch"), [&](QSqlQuery& query) {
        // IMMEDIATE takes SQLite's write lock now instead of at the first change, so a refused
        // lock ends the batch before any row is touched, with written still false.
        if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) return;
        written = true;
        // Replacing drops the old row with the same key and inserts the new one whole, so the
        // stored stressId is overwritten even by -1, which updateStress would not do. The
        // statement is prepared once and bound again for each mark.
        query.prepare("insert or replace into " + Table + "(" + Columns +
                      ") values(:stressId, :userId, :bookId, :content, :commentcontent, :stressType, :dataType, "
                      ":color, :background, :startNumber, :endNumber, :times, :upload, :deleted)");
        for (const Stress& stress : saved) {
            // allFields takes a non-const pointer but only reads the mark, hence the cast.
            const QVariantMap values = allFields(const_cast<Stress*>(&stress));
            for (auto value = values.cbegin(); value != values.cend(); ++value) query.bindValue(value.key(), value.value());
            // The && stops further inserts after the first failure; later turns only bind values.
            written = written && query.exec();
        }
        // Removals run after the saves, so a mark whose key is in both lists ends up removed.
        query.prepare("delete from " + Table + " where startNumber = :startNumber AND userId=:userId AND bookId=:bookId");
        for (const Stress& stress : removed) {
            const QVariantMap values = keyOf(const_cast<Stress*>(&stress));
            for (auto value = values.cbegin(); value != values.cend(); ++value) query.bindValue(value.key(), value.value());
            written = written && query.exec();
        }
        if (!written) qDebug() << "StressDBService::writeBatch" << query.lastError().text();
        query.exec(written ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    });
    return written;
}

// rewrite sees all rows of this user and book, including deleted ones, and fills saved and
// removed; rows it puts in neither stay as they are. If the read fails, rewrite is not called and
// the result is false.
bool StressDBService::rewriteBatch(const QString& bookId, const QString& userId, const Rewrite& rewrite) {
    bool written = false;
    // The nested read and write share this operation's connection, and the
    // file's other operations wait for its end.
    onConnection(QStringLiteral("StressDBService::rewriteBatch"), [&](QSqlQuery&) {
        QList<Stress*> read;
        const bool loaded = load(QStringLiteral("StressDBService::rewriteBatch"),
                                 QStringLiteral(" WHERE userId = :userId AND bookId = :bookId"),
                                 {{":userId", userId}, {":bookId", bookId}}, &read);
        // The raw pointers get their owners before the result is checked, so rows read ahead of a
        // failure are freed too.
        std::vector<std::unique_ptr<Stress>> rows(read.begin(), read.end());
        if (!loaded) return;
        std::vector<Stress> saved;
        std::vector<Stress> removed;
        // rows is freed when this operation ends, so rewrite must not keep pointers into it.
        rewrite(rows, saved, removed);
        written = writeBatch(saved, removed);
    });
    return written;
}

// Has no condition: it empties the table for every user and book but keeps the table.
bool StressDBService::deleteStressALL() {
    return exec(QStringLiteral("StressDBService::deleteStressALL"), "delete from " + Table);
}

// Leaves times and upload untouched, so the new comment alone neither reorders the mark nor brings
// it into loadStressesNoneUpload.
bool StressDBService::updateStressComment(Stress* stress) {
    QVariantMap values = keyOf(stress);
    values.insert(":commentcontent", text(stress->commentcontent));
    return exec(QStringLiteral("StressDBService::updateStressComment"),
                " update " + Table +
                    " set commentcontent = :commentcontent WHERE startNumber = :startNumber"
                    " AND userId=:userId AND bookId=:bookId",
                values);
}
