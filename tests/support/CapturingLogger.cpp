/*
 * Every print overload ends in one of the add() helpers, which join tag, message and number with
 * spaces into one line and hand it to add(std::string), the single place that stores. That method
 * and the readers take the same mutex, so logging threads and the test may overlap.
 * ScopedCapturingLogger puts itself in as the log producer and brings the former one back.
 */
#include "tests/support/CapturingLogger.h"

void CapturingLogger::print(const std::string& tag, const std::string& message) const { add(tag, message); }
void CapturingLogger::print(std::string& tag, std::string& message) const { add(tag, message); }
void CapturingLogger::print(const std::string& tag, std::string& message) const { add(tag, message); }
void CapturingLogger::print(std::string& tag, const std::string& message) const { add(tag, message); }
// The text is copied into a std::string on the way, so it must be non-null and null-terminated.
void CapturingLogger::print(std::string& tag, char* message) const { add(tag, message); }

void CapturingLogger::print(std::string& tag, char* message, int number) const { add(tag, message, number); }

void CapturingLogger::print(std::string& tag, const std::string& message, int number) const
{
    add(tag, message, number);
}

void CapturingLogger::print(std::string& tag, std::string& message, int number) const { add(tag, message, number); }
void CapturingLogger::print(const std::string& message) const { add(message); }
void CapturingLogger::print(std::string& message) const { add(message); }

void CapturingLogger::add(const std::string& tag, const std::string& message) const
{
    add(tag + " " + message);
}

// Tag "Epub", message "open" and number 3 become "Epub open 3".
void CapturingLogger::add(const std::string& tag, const std::string& message, int number) const
{
    add(tag + " " + message + " " + std::to_string(number));
}

std::vector<std::string> CapturingLogger::lines() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // The copy is made before the lock is released, so the caller can walk it while logging goes
    // on.
    return captured;
}

// Counts lines, not occurrences: a line holding the fragment twice adds 1.
std::size_t CapturingLogger::count(const std::string& fragment) const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::size_t n = 0;
    for (const std::string& line : captured) {
        if (line.find(fragment) != std::string::npos) {
            ++n;
        }
    }
    return n;
}

void CapturingLogger::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    captured.clear();
}

void CapturingLogger::add(std::string line) const
{
    std::lock_guard<std::mutex> lock(mutex);
    captured.push_back(std::move(line));
}

ScopedCapturingLogger::ScopedCapturingLogger()
    : previous(LogInstanceProducer::Instance())
{
    LogInstanceProducer::install(this);
}

// Restores the producer before the logger member is destroyed. Nested scopes must end in reverse
// order, or a finished one would be installed again.
ScopedCapturingLogger::~ScopedCapturingLogger()
{
    LogInstanceProducer::install(previous);
}
