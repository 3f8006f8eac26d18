#pragma once

#include <string>

// A sink for tagged diagnostic lines. Where the lines go is the installed
// implementation's business; core code only relies on a print returning.
// Implementations must accept calls from several threads at once: the parse
// threads log without a lock.
class AppLogger {
public:
    virtual ~AppLogger() = default;

    virtual void print(const std::string& tag, const std::string& message) const = 0;
    virtual void print(const std::string& tag, const std::string& message, int number) const = 0;
    virtual void print(const std::string& message) const = 0;

    static void setLogLevel(int level) { logLevel = level; }

    // Kept for hosts that filter; the core itself writes every line.
    static inline int logLevel = 0;
};
