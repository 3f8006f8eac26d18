#pragma once

#include "reader/engine/database/AbstractReaderDatabase.h"
#include "reader/engine/stress/StressCache.h"

#include <QList>
#include <QString>

// Translations already received, in the table StressCache, shared by every
// user and book. A source text may have several rows; the first one counts.
class StressCacheDBService : public AbstractReaderDatabase {
public:
    // The rows whose source text equals content exactly, oldest first.
    void loadStressCacheBycontent(const QString& content, QList<StressCache>* list);
    bool saveStressCache(const StressCache& cache);
    // Gives every row of the cache's source text its translation.
    bool updateStressCacheComment(const StressCache& cache);

    bool createTable() override;
};
