#pragma once

#include "core/foundation/log/AppLogger.h"

#include <atomic>

// The process-wide factory of loggers. The host installs its producer once at
// start-up; until then a silent producer answers, so core objects made before
// installation (tools, tests) never hold a null logger.
class LogInstanceProducer {
public:
    virtual ~LogInstanceProducer() = default;

    // The producer owns the loggers it hands out; callers never delete them.
    virtual AppLogger* create() const = 0;

    static LogInstanceProducer* Instance();
    static void install(LogInstanceProducer* producer);

private:
    static std::atomic<LogInstanceProducer*> ourInstance;
};
