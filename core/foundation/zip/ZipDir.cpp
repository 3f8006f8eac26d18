/*
 * Answers from the archive's registered entry table, which is built by the first request for that
 * path.
 */
#include "core/foundation/zip/ZipDir.h"

#include "core/foundation/io/FSManager.h"
#include "core/foundation/zip/ZipEntryCache.h"

void ZipDir::collectFiles(std::vector<std::string>& names, bool)
{
    ZipEntryCache::getZipEntryCache(path())->collectFileNames(names);
}

std::string ZipDir::delimiter() const
{
    return FSManager::Instance()->fileNameDelimiter();
}
