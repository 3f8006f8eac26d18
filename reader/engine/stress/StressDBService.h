#pragma once

#include "reader/engine/database/AbstractReaderDatabase.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class Stress;
class StressQueryParameter;

// The marks of every user and book in the table StressStress. A mark is keyed
// by (user, book, start position), so the same place in two books, or for two
// users, holds two marks. A table made with the start position alone as its
// key is widened when the table is created.
class StressDBService : public AbstractReaderDatabase {
public:
    // The user's live marks of the book, newest first. The caller owns the records.
    void loadStresses(StressQueryParameter* parameter, QList<Stress*>* list);
    // As loadStresses, only underlines, wave lines, highlights and highlights with a note.
    void loadNote(StressQueryParameter* parameter, QList<Stress*>* list);
    // The marks the note server has not confirmed, deleted ones included.
    void loadStressesNoneUpload(const QString& bookId, const QString& userId, QList<Stress*>* list);

    bool saveStress(Stress* stress);
    // Rewrites every column but the key (the row's stressId stays when the
    // record has none, -1); true also when no row matched.
    bool updateStress(Stress* stress);
    bool isExistStressByNumber(Stress* stress);
    bool saveOrUpdateStress(Stress* stress);
    bool deleteStress(Stress* stress);
    // Writes every saved record (inserted, or its row replaced) and removes
    // the rows of the removed ones, in one transaction: all or nothing.
    bool writeBatch(const std::vector<Stress>& saved, const std::vector<Stress>& removed);
    using Rewrite = std::function<void(std::vector<std::unique_ptr<Stress>>& rows, std::vector<Stress>& saved,
                                       std::vector<Stress>& removed)>;
    // Hands the user's rows of the book (unsent deletions included) to
    // rewrite and writes what it saves and removes as writeBatch does, in one
    // operation on the file: no other write of this process comes between the
    // read and the write. Nothing is written when the rows cannot be read.
    bool rewriteBatch(const QString& bookId, const QString& userId, const Rewrite& rewrite);
    // Every row of every user and book.
    bool deleteStressALL();
    bool updateStressComment(Stress* stress);

    bool createTable() override;
    // A new Stress from a row read in the column order of the loads.
    Stress* createStress(const QSqlQuery& query);

private:
    bool load(const QString& connection, const QString& condition, const QVariantMap& values, QList<Stress*>* list);
    QVariantMap keyOf(Stress* stress) const;
};
