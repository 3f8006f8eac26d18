/*
 * Plays the host for a parse: it hands out paths, a reading area and helper objects, and records
 * the calls that come back. The records and counters are shared between the parse threads and the
 * test, so they are touched only under the mutex, and the getters return copies.
 */
#include "tests/support/FakeClientService.h"

#include "core/foundation/model/Book.h"
#include "tests/support/FakeTimes.h"

#include <filesystem>
#include <memory>

FakeClientService::FakeClientService(const Book& book, const std::string& cacheFolder)
    : cachePath(cacheFolder.empty() || cacheFolder.back() != '/' ? cacheFolder + "/" : cacheFolder),
      name(stemOf(book.path))
{
    // What the host hands over in double-page mode.
    readArea.width = 600;
    // The derived sizes below come to 600 - 2 * 80 = 440 wide and 930 - 130 = 800 high.
    readArea.height = 930;
    readArea.scale = 1.0f;
    readArea.sideMargin = 80;
    readArea.readWidth = readArea.width - 2 * readArea.sideMargin;
    readArea.readHeight = readArea.height - 130;
    readArea.fontSize = 20;
    readArea.hostField7 = 20;
    readArea.lineSpace = 10;
    readArea.hostField10 = 65;
    readArea.wordSpace = 3;
    std::filesystem::create_directories(cachePath + name);
}

void FakeClientService::finishPart(PageIndexHandle* handle)
{
    // Takes ownership of the handle and frees it on return; a null one is recorded as a default
    // PageIndexHandle. The hook runs before the lock is taken, so it may call the getters without
    // a deadlock, but it does not see this part among the calls yet.
    std::unique_ptr<PageIndexHandle> owned(handle);
    if (partHook) {
        partHook();
    }
    std::lock_guard<std::mutex> lock(mutex);
    partCalls.push_back({std::this_thread::get_id(), owned ? *owned : PageIndexHandle(), std::chrono::steady_clock::now()});
}

void FakeClientService::finishAll(bool firstOpen)
{
    std::lock_guard<std::mutex> lock(mutex);
    allCalls.push_back({std::this_thread::get_id(), firstOpen, std::chrono::steady_clock::now()});
}

// The host joins with a "/" of its own after a folder that already ends with
// one; kept, so that paths look as they do in the application.
std::string FakeClientService::getBookParseResultCachePath()
{
    return cachePath + "/" + name + ".p";
}

std::string FakeClientService::getDataPath(const std::string& prefix)
{
    // With cache folder "/tmp/c", prefix "x" and book "a.epub" this is "/tmp/c//xa.cache".
    return cachePath + "/" + prefix + name + ".cache";
}

LocalService* FakeClientService::createLocalService()
{
    std::lock_guard<std::mutex> lock(mutex);
    ++localServiceCount;
    return new FakeLocalService(jpegSizes);
}

// Only the number of calls is kept; the argument is ignored.
void FakeClientService::setAsynchronous(bool)
{
    std::lock_guard<std::mutex> lock(mutex);
    ++asynchronousCount;
}

Times* FakeClientService::getTimes()
{
    return new FakeTimes();
}

std::vector<FakeClientService::PartCall> FakeClientService::finishPartCalls() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return partCalls;
}

std::vector<FakeClientService::AllCall> FakeClientService::finishAllCalls() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return allCalls;
}

int FakeClientService::asynchronousCalls() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return asynchronousCount;
}

int FakeClientService::localServicesCreated() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return localServiceCount;
}

// The folder is cut off first, so a dot in a folder name is not taken for the extension. Only the
// last dot counts: "/b.d/a.tar.gz" gives "a.tar".
std::string FakeClientService::stemOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string::size_type dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}
