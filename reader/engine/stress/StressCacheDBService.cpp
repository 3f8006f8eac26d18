/*
 * Keeps received translations in a table and looks them up by their source text. Each method hands
 * the inherited exec an operation name, a statement and its named values; the load also passes a
 * function that turns each row into a StressCache.
 */
#include "reader/engine/stress/StressCacheDBService.h"

namespace {

const QString Table = QStringLiteral("StressCache");

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

// content has no unique constraint, so saving the same source text twice gives two rows.
bool StressCacheDBService::createTable() {
    return exec(QStringLiteral("StressCacheDBService::createTable"),
                "CREATE TABLE IF NOT EXISTS " + Table +
                    " (cacheId INTEGER  PRIMARY KEY, content TEXT  NOT NULL, commentcontent TEXT, "
                    "upload INTEGER NOT NULL)");
}

void StressCacheDBService::loadStressCacheBycontent(const QString& content, QList<StressCache>* list) {
    exec(QStringLiteral("StressCacheDBService::loadStressCacheBycontent"),
         "select cacheId, content, commentcontent, upload FROM " + Table +
             " WHERE content = :content ORDER BY cacheId ASC",
         {{":content", content}}, [list](const QSqlQuery& row) {
             // The indexes follow the select's column order, so both must change together. Rows
             // are appended; what the list already held stays.
             StressCache cache;
             cache.cacheId = row.value(0).toLongLong();
             cache.content = row.value(1).toString().toStdString();
             cache.commentcontent = row.value(2).toString().toStdString();
             cache.upload = row.value(3).toInt();
             list->append(cache);
         });
}

// cacheId is left out of the insert, so SQLite assigns it; the caller's object does not receive
// the new id.
bool StressCacheDBService::saveStressCache(const StressCache& cache) {
    return exec(QStringLiteral("StressCacheDBService::saveStressCache"),
                "insert into " + Table + "(content, commentcontent, upload)  values(:content, :commentcontent, :upload)",
                {{":content", text(cache.content)},
                 {":commentcontent", text(cache.commentcontent)},
                 {":upload", cache.upload}});
}

// Matches on the source text, not on cacheId, and leaves upload as it was. A text without a row
// gets none.
bool StressCacheDBService::updateStressCacheComment(const StressCache& cache) {
    return exec(QStringLiteral("StressCacheDBService::updateStressCacheComment"),
                " update " + Table + " set commentcontent = :commentcontent WHERE content = :content",
                {{":content", text(cache.content)}, {":commentcontent", text(cache.commentcontent)}});
}
