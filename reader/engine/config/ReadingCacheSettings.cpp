/*
 * Yields the cache budget in bytes from a mebibyte count that is settled once per process.
 */
#include "reader/engine/config/ReadingCacheSettings.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/ConfigBaseService.h"

#include <algorithm>
#include <mutex>

const QString ReadingCacheSettings::BudgetMiBKey = QStringLiteral("ReadingCacheMiB");

std::size_t ReadingCacheSettings::budgetBytes()
{
    static std::once_flag once;
    static int mib = DefaultBudgetMiB;
    // Concurrent first callers wait here until the count is settled. The early return uses up the
    // flag too, so an empty path keeps the default.
    std::call_once(once, [] {
        const QString database = AppConfigService::getDatabasePath();
        if (database.isEmpty()) {
            return;
        }
        ConfigBaseService settings(database);
        settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
        const int stored = settings.getIntegerValueByName(BudgetMiBKey);
        if (stored > 0) {
            // A mebibyte count far beyond any memory, so the bytes never overflow.
            mib = std::min(stored, 1 << 20);
        }
    });
    // Widened before the shift; 4 gives 4194304 bytes.
    return static_cast<std::size_t>(mib) << 20;
}
