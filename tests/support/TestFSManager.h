#pragma once

#include "core/foundation/io/UnixFSManager.h"

#include <atomic>

// The core's default manager with a switchable archive delimiter: ":" as the
// core uses by default, "?" as the application's manager uses. Installs itself
// on construction and puts the previous manager back on uninstall() or
// destruction, so each test chooses its own.
class TestFSManager final : public UnixFSManager {
public:
    explicit TestFSManager(char delimiter = ':');
    ~TestFSManager() override;
    TestFSManager(const TestFSManager&) = delete;
    TestFSManager& operator=(const TestFSManager&) = delete;

    void setDelimiter(char delimiter) { myDelimiter = delimiter; }
    char delimiter() const { return myDelimiter; }
    // archive + delimiter + entry
    std::string entryPath(const std::string& archive, const std::string& entry) const;

    void install();
    void uninstall();

    std::string fileNameDelimiter() const override;

private:
    std::atomic<char> myDelimiter;
    FSManager* myPrevious = nullptr;
    bool myInstalled = false;
};
