#pragma once

#include "core/foundation/model/PageIndexHandle.h"
#include "core/parse/host/ClientService.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "tests/support/FakeLocalService.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Book;

// The host side of one open book for tests. Paths follow the reading engine's
// rules inside a given cache folder: data files "<cache>/<prefix><name>.cache",
// the parse cache "<cache>/<name>.p", where name is the book file's stem; the
// book's own folder "<cache>/<name>" is made up front, as the reading window
// does. finishPart and finishAll are recorded with the calling thread.
class FakeClientService final : public ClientService {
public:
    struct PartCall {
        std::thread::id thread;
        PageIndexHandle handle;
        std::chrono::steady_clock::time_point time;
    };
    struct AllCall {
        std::thread::id thread;
        bool firstOpen;
        std::chrono::steady_clock::time_point time;
    };

    // cacheFolder must exist.
    FakeClientService(const Book& book, const std::string& cacheFolder);

    void finishPart(PageIndexHandle* handle) override;
    void finishAll(bool firstOpen) override;
    std::string getCachePath() override { return cachePath; }
    std::string getBookParseResultCachePath() override;
    std::string getDataPath(const std::string& prefix) override;
    LocalService* createLocalService() override;
    ReadAreaConfig* getReadAreaConfig() override { return &readArea; }
    std::string getMD5(const std::string& path) override { return stemOf(path); }
    void setAsynchronous(bool asynchronous) override;
    Times* getTimes() override;

    // The reading area handed to parses; adjust before parsing.
    ReadAreaConfig& area() { return readArea; }
    // Called on the parse thread as each finishPart arrives.
    void onFinishPart(std::function<void()> hook) { partHook = std::move(hook); }
    // JPEG sizes for the local services made afterwards.
    void setJpegSize(const std::string& entry, int width, int height) { jpegSizes[entry] = {width, height}; }

    const std::string& bookName() const { return name; }
    std::vector<PartCall> finishPartCalls() const;
    std::vector<AllCall> finishAllCalls() const;
    int asynchronousCalls() const;
    int localServicesCreated() const;

    // The file name of path without folder and extension.
    static std::string stemOf(const std::string& path);

private:
    std::string cachePath;  // ends with "/"
    std::string name;
    ReadAreaConfig readArea;
    FakeLocalService::JpegSizes jpegSizes;
    std::function<void()> partHook;

    mutable std::mutex mutex;
    std::vector<PartCall> partCalls;
    std::vector<AllCall> allCalls;
    int asynchronousCount = 0;
    int localServiceCount = 0;
};
