/*
 * Keeps the process-wide manager pointer and builds two path helpers on the manager's own virtual
 * delimiter and normalising calls.
 */
#include "core/foundation/io/FSManager.h"

#include "core/foundation/io/FileUtil.h"
#include "core/foundation/io/UnixFSManager.h"
#include "core/foundation/text/StringService.h"

std::atomic<FSManager*> FSManager::ourInstance{nullptr};

FSManager* FSManager::Instance()
{
    static UnixFSManager defaultManager;
    FSManager* installed = ourInstance.load(std::memory_order_acquire);
    // A null pointer means nothing is installed, so the default answers.
    return installed != nullptr ? installed : &defaultManager;
}

FSManager* FSManager::install(FSManager* manager)
{
    // The release half pairs with the acquire load in Instance(), so a thread that sees the
    // pointer also sees the finished manager.
    return ourInstance.exchange(manager, std::memory_order_acq_rel);
}

void FSManager::deleteInstance()
{
    // The pointer is swapped out before the delete, so Instance() already answers with the default
    // while the destructor runs.
    delete install(nullptr);
}

int FSManager::findLastFileNameDelimiter(const std::string& path) const
{
    const int index = findArchiveFileNameDelimiter(path);
    if (index != -1) {
        return index;
    }
    const std::size_t last = StringService::findLastOf(path, fileNameDelimiter());
    return last == std::string::npos ? -1 : static_cast<int>(last);
}

void FSManager::normalize(std::string& path) const
{
    const int index = findArchiveFileNameDelimiter(path);
    if (index == -1) {
        normalizeRealPath(path);
        return;
    }
    std::string realPath = path.substr(0, index);
    normalizeRealPath(realPath);
    realPath += path[index];
    realPath += FileUtil::normalizeUnixPath(path.substr(index + 1));
    path = std::move(realPath);
}
