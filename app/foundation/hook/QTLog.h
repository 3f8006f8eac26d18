#pragma once

#include "core/foundation/log/AppLogger.h"

// The core's logger on the Qt side: each call becomes one debug message (the
// message handler writes it to the log file). Keeps no state, so the parse
// threads may call it at the same time.
class QTLog : public AppLogger {
public:
    using AppLogger::print;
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
};
