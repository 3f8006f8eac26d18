/*
 * Chooses where loggers come from: the installed producer, or a built-in one whose single logger
 * discards every line. The choice is one atomic pointer, so install() and Instance() need no lock.
 */
#include "core/foundation/log/LogInstanceProducer.h"

namespace {

// The using declaration keeps the base's numbered print for constant tags visible, which the
// overrides would otherwise hide.
class SilentLogger final : public AppLogger {
public:
    using AppLogger::print;
    void print(const std::string&, const std::string&) const override {}
    void print(std::string&, std::string&) const override {}
    void print(const std::string&, std::string&) const override {}
    void print(std::string&, const std::string&) const override {}
    void print(std::string&, char*) const override {}
    void print(std::string&, char*, int) const override {}
    void print(std::string&, const std::string&, int) const override {}
    void print(std::string&, std::string&, int) const override {}
    void print(const std::string&) const override {}
    void print(std::string&) const override {}
};

class SilentProducer final : public LogInstanceProducer {
public:
    AppLogger* create() const override { return &logger; }

private:
    mutable SilentLogger logger;
};

SilentProducer silentProducer;

} // namespace

std::atomic<LogInstanceProducer*> LogInstanceProducer::ourInstance{nullptr};

LogInstanceProducer* LogInstanceProducer::Instance()
{
    // Pairs with the release store in install(): a thread that sees the new pointer also sees the
    // producer as constructed before it was installed.
    LogInstanceProducer* installed = ourInstance.load(std::memory_order_acquire);
    return installed ? installed : &silentProducer;
}

void LogInstanceProducer::install(LogInstanceProducer* producer)
{
    ourInstance.store(producer, std::memory_order_release);
}
