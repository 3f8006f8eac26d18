/*
 * Builds the producer once, even when threads race, and lends out its member logger.
 */
#include "app/foundation/hook/QTLogProducter.h"

AppLogger* QTLogProducter::create() const { return const_cast<QTLog*>(&log); }

void QTLogProducter::createProducterInstance() {
    static QTLogProducter* const producer = new QTLogProducter();
    LogInstanceProducer::install(producer);
}
