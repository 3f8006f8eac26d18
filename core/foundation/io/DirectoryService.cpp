/*
 * Works out names and paths around one stored path string. What counts as a parent, a root or a
 * name delimiter is asked of the current FSManager, while the subclass supplies the separator used
 * to join item names.
 */
#include "core/foundation/io/DirectoryService.h"

#include "core/foundation/io/FSManager.h"

DirectoryService::DirectoryService(std::string path)
    : myPath(std::move(path))
{
}

std::string DirectoryService::parentPath() const
{
    return FSManager::Instance()->parentPath(myPath);
}

bool DirectoryService::isRoot() const
{
    return myPath == FSManager::Instance()->rootDirectoryPath();
}

std::string DirectoryService::name() const
{
    const int index = FSManager::Instance()->findLastFileNameDelimiter(myPath);
    // A delimiter in last position gives an empty name, as substr then starts at the end.
    return index == -1 ? myPath : myPath.substr(index + 1);
}

std::string DirectoryService::itemPath(const std::string& itemName) const
{
    if (itemName == "..") {
        return parentPath();
    }
    return myPath + delimiter() + itemName;
}

std::unique_ptr<DirectoryService> DirectoryService::root()
{
    return FSManager::Instance()->rootDirectory();
}
