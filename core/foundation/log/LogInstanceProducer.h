#pragma once

#include "core/foundation/log/AppLogger.h"

#include <atomic>

// The process-wide factory of loggers. Until a host installs its producer a
// silent one answers, so core objects made before installation (tools, tests)
// never hold a null logger.
//
// Installing: at start-up, before the first book is opened, the host calls
// install(producer) with a producer it keeps alive for the rest of the run
// (typically made with new and never deleted). Core objects keep the loggers
// they were handed for their whole lifetime, so a producer and its loggers
// must outlive every core object created while it was installed.
// Removing: install(nullptr) restores the silent producer; the host then
// deletes its own producer, once no core object that took one of its loggers
// is left. Installing is not meant for swapping while parse threads run.
class LogInstanceProducer {
public:
    virtual ~LogInstanceProducer() = default;

    // The producer owns the loggers it hands out; callers never delete them.
    virtual AppLogger* create() const = 0;

    // The installed producer, or the silent one; never null.
    static LogInstanceProducer* Instance();
    // Makes producer the answer of Instance() (null restores the silent one).
    // The caller keeps ownership.
    static void install(LogInstanceProducer* producer);

private:
    static std::atomic<LogInstanceProducer*> ourInstance;
};
