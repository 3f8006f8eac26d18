/*
 * A logger that keeps its lines in memory, and a producer that owns one and serves it to the core
 * for as long as the producer object lives. A test creates the scoped object, runs the code under
 * test and then reads the lines through log().
 */
#pragma once

#include "core/foundation/log/LogInstanceProducer.h"

#include <mutex>
#include <string>
#include <vector>

// Records every line the core logs, so tests can assert on diagnostics.
// Install it for the duration of a test with ScopedCapturingLogger.
class CapturingLogger final : public AppLogger {
public:
    using AppLogger::print;
    // The overloads differ in constness and in char* against string, so each has to be overridden
    // for its lines to be captured.
    void print(const std::string& tag, const std::string& message) const override;
    void print(std::string& tag, std::string& message) const override;
    void print(const std::string& tag, std::string& message) const override;
    void print(std::string& tag, const std::string& message) const override;
    void print(std::string& tag, char* message) const override;
    void print(std::string& tag, char* message, int number) const override;
    void print(std::string& tag, const std::string& message, int number) const override;
    void print(std::string& tag, std::string& message, int number) const override;
    void print(const std::string& message) const override;
    void print(std::string& message) const override;

    std::vector<std::string> lines() const;
    // Lines whose text contains the given fragment.
    std::size_t count(const std::string& fragment) const;
    void clear();

private:
    void add(const std::string& tag, const std::string& message) const;
    void add(const std::string& tag, const std::string& message, int number) const;
    void add(std::string line) const;

    mutable std::mutex mutex;
    // Mutable, like its mutex, because print() is const in the interface yet has to store.
    mutable std::vector<std::string> captured;
};

// Installs itself on construction and puts the previous producer back on destruction.
class ScopedCapturingLogger final : public LogInstanceProducer {
public:
    ScopedCapturingLogger();
    ~ScopedCapturingLogger() override;

    // Hands out the same member each time, not a new object; the pointer must not be deleted or
    // used after this producer is gone.
    AppLogger* create() const override { return &logger; }
    CapturingLogger& log() { return logger; }

private:
    LogInstanceProducer* previous;
    mutable CapturingLogger logger;
};
