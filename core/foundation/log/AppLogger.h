#pragma once

#include <string>

// A sink for tagged diagnostic lines. Where the lines go is the installed
// implementation's business; core code only relies on a print returning.
// Implementations must accept calls from several threads at once: the parse
// threads log without a lock.
//
// The ten overloads differ only in the kinds of their arguments (their order
// is part of the interface hosts implement); each writes one line made of the
// tag, the message and, where given, the number.
class AppLogger {
public:
    virtual ~AppLogger() = default;

    virtual void print(const std::string& tag, const std::string& message) const = 0;
    virtual void print(std::string& tag, std::string& message) const = 0;
    virtual void print(const std::string& tag, std::string& message) const = 0;
    virtual void print(std::string& tag, const std::string& message) const = 0;
    virtual void print(std::string& tag, char* message) const = 0;
    virtual void print(std::string& tag, char* message, int number) const = 0;
    virtual void print(std::string& tag, const std::string& message, int number) const = 0;
    virtual void print(std::string& tag, std::string& message, int number) const = 0;
    virtual void print(const std::string& message) const = 0;
    virtual void print(std::string& message) const = 0;

    // The numbered forms take a modifiable tag; this lets core code pass a
    // constant tag (a class name literal) with a number.
    void print(const std::string& tag, const std::string& message, int number) const
    {
        std::string copy(tag);
        print(copy, message, number);
    }

    static void setLogLevel(int level) { logLevel = level; }

    // Kept for hosts that filter; the core itself writes every line.
    static inline int logLevel = 0;
};
