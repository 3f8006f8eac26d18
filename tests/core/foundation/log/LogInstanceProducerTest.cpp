/*
 * Checks the path of a log line from the shared producer to the installed logger. Callers ask the
 * producer for a logger and print a tag, a message and perhaps a number; before one is installed
 * they still get an object that can be called. A recording logger shows which overload each
 * combination of argument types selects, and the last test prints from several threads at once.
 */
#include "tests/support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(LogInstanceProducer, SilentUntilInstalledThenReachesTheInstalledLogger)
{
    AppLogger* silent = LogInstanceProducer::Instance()->create();
    ASSERT_NE(silent, nullptr);
    // Nothing can be asserted about a dropped line; the call only has to return without harm.
    silent->print("Tag", "dropped");

    ScopedCapturingLogger capture;
    AppLogger* logger = LogInstanceProducer::Instance()->create();
    // While one logger is installed, repeated calls hand out the same object, so callers do not
    // get separate copies.
    EXPECT_EQ(logger, LogInstanceProducer::Instance()->create());
    logger->print("ZipEntryCacheBuilder", "open fail");
    logger->print("readDocument", "line", 7);
    logger->print("bare");
    // The parts are joined by single spaces, the number last, and a message without a tag stands
    // alone.
    EXPECT_EQ(capture.log().lines(),
              (std::vector<std::string>{"ZipEntryCacheBuilder open fail", "readDocument line 7", "bare"}));
}

namespace {

// Records which of the ten overloads a call reached.
class SlotLogger final : public AppLogger {
public:
    using AppLogger::print;
    // Each override stores its own number, so the order of the numbers in slots tells the order
    // and the target of the calls.
    void print(const std::string&, const std::string&) const override { slots.push_back(1); }
    void print(std::string&, std::string&) const override { slots.push_back(2); }
    void print(const std::string&, std::string&) const override { slots.push_back(3); }
    void print(std::string&, const std::string&) const override { slots.push_back(4); }
    void print(std::string&, char*) const override { slots.push_back(5); }
    void print(std::string&, char*, int) const override { slots.push_back(6); }
    void print(std::string&, const std::string&, int) const override { slots.push_back(7); }
    void print(std::string&, std::string&, int) const override { slots.push_back(8); }
    void print(const std::string&) const override { slots.push_back(9); }
    void print(std::string&) const override { slots.push_back(10); }

    // Mutable because the print methods are const yet have to record.
    mutable std::vector<int> slots;
};

} // namespace

TEST(AppLogger, EachArgumentKindReachesItsOwnOverload)
{
    SlotLogger logger;
    // Calling through the base class makes the compiler choose among the overloads AppLogger
    // declares, as it does for real callers.
    const AppLogger& sink = logger;
    const std::string fixedTag = "Tag";
    const std::string fixedMessage = "message";
    std::string tag = "Tag";
    std::string message = "message";
    char text[] = "text";

    // The ten calls differ only in constness, in char* against string and in the number, and
    // follow the numbering above, so a wrong choice shows at its own place in the list.
    sink.print(fixedTag, fixedMessage);
    sink.print(tag, message);
    sink.print(fixedTag, message);
    sink.print(tag, fixedMessage);
    sink.print(tag, text);
    sink.print(tag, text, 1);
    sink.print(tag, fixedMessage, 1);
    sink.print(tag, message, 1);
    sink.print(fixedMessage);
    sink.print(message);
    // A constant tag with a number, as the core's classes log, lands on the
    // form with a read-only message.
    sink.print("Tag", "message", 1);
    EXPECT_EQ(logger.slots, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 7}));
}

TEST(LogInstanceProducer, AcceptsConcurrentCallers)
{
    ScopedCapturingLogger capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            AppLogger* logger = LogInstanceProducer::Instance()->create();
            for (int i = 0; i < 500; ++i) {
                logger->print("Worker", "line", i);
            }
        });
    }
    for (std::thread& thread : threads) {
        // Joined before the count is read: every line has then been printed, and no thread can
        // still use the logger when the capture ends.
        thread.join();
    }
    // 4 threads times 500 lines; fewer would mean that lines were lost or garbled between threads.
    EXPECT_EQ(capture.log().count("Worker line"), 2000u);
}
