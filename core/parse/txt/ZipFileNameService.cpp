/*
 * Joins an archive path and an entry name into one full name and cuts such a name apart again,
 * both with the file-system manager's delimiter.
 */
#include "core/parse/txt/ZipFileNameService.h"

#include "core/foundation/io/FSManager.h"

ZipFileNameService::ZipFileNameService(std::string fullPath) : fullPath(std::move(fullPath))
{
}

ZipFileNameService::ZipFileNameService(std::string archivePath, std::string entryName)
    : archivePath(std::move(archivePath)), entryName(std::move(entryName))
{
}

std::string ZipFileNameService::makePath() const
{
    return archivePath + FSManager::Instance()->fileNameDelimiter() + entryName;
}

void ZipFileNameService::splitPath()
{
    const std::size_t delimiter = fullPath.find(FSManager::Instance()->fileNameDelimiter());
    if (delimiter == std::string::npos || delimiter == 0) {
        return;
    }
    archivePath = fullPath.substr(0, delimiter);
    // Later delimiters stay in the entry name: if it were ":", "a:b:c" would give "a" and "b:c".
    entryName = fullPath.substr(delimiter + 1);
}
