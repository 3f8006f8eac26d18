#pragma once

#include "app/foundation/hook/QTLog.h"
#include "core/foundation/log/LogInstanceProducer.h"

// Hands every core object the one QTLog.
class QTLogProducter : public LogInstanceProducer {
public:
    AppLogger* create() const override;

    // Installs the application's producer as the core's. The producer and its
    // logger live until the process ends, because core objects keep the logger
    // they were handed; calling this again installs the same producer.
    static void createProducterInstance();

private:
    QTLog log;
};
