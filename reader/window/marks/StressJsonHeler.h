#pragma once

#include "reader/engine/api/SDKParaInfo.h"
#include "reader/engine/api/StressService.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <vector>

class Stress;

// Converts between Stress records and the note server's mark objects, and
// merges received marks into a book's store. Received marks are the server's
// word about this user and book only: one that names another user or book is
// dropped, the rest take the book's and user's ids before the merge.
class StressJsonHeler {
public:
    StressJsonHeler(QString bookId, SDKParaInfo parameters);

    // A new record from a mark object (null members keep the defaults).
    static std::unique_ptr<Stress> makeStress(const QJsonObject& object);
    // The object text of one mark, exactly as the server reads it.
    static QString makeStressJson(const Stress& stress);
    // "[" + the object texts joined by "," + "]".
    static QString makeStressBatchJson(const std::vector<std::unique_ptr<Stress>>& marks);

    // Both merge "data" (an array; anything else changes nothing) and return
    // the newest update time of the merged marks, -1 when there were none.
    // The fetch's marks replace older local ones; a push's answer confirms
    // only marks unchanged since they were sent. closing: the table alone.
    qint64 handleLoadResult(const QJsonValue& data, StressService* store) const;
    qint64 handleUploadResult(const QJsonValue& data, StressService* store, bool closing) const;

private:
    qint64 merge(const QJsonValue& data, StressService* store, StressService::MergeRule rule, bool tableOnly) const;

    QString bookId;
    SDKParaInfo parameters;
};
