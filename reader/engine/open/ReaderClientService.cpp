/*
 * Links the core's parse of one book to the reader: parse events go to the reading area, looked up
 * again at each call, and the parse's cache files are named here. The settings a parse reads are a
 * copy held by this object, filled at construction and again by takeReadArea. The cache names all
 * build on cacheStem.
 */
#include "reader/engine/open/ReaderClientService.h"

#include "app/foundation/config/AppPaths.h"
#include "app/foundation/util/FileNameService.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/PageIndexHandle.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/ReadAreaInterface.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/local/QTLocalService.h"
#include "reader/engine/open/QTTimes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace {

// The folder with a single "/" at its end, whatever the caller joined.
std::string withOneSeparator(std::string folder)
{
    // Stopping at one character keeps the root folder: "/tmp//" becomes "/tmp/", and "/" stays
    // "/".
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder == "/" ? folder : folder + "/";
}

}  // namespace

ReaderClientService::ReaderClientService(Book* book, AbstractReadService* readService, const std::string& cachePath)
    : book(book), readService(readService), cachePath(withOneSeparator(cachePath))
{
    takeReadArea();
}

void ReaderClientService::finishPart(PageIndexHandle* handle)
{
    ReadAreaInterface* area = readService ? readService->getReadAreaInterface() : nullptr;
    if (area) {
        area->finishPart(handle);
    } else {
        // With no area to pass the handle to, it is freed here, or it would leak.
        delete handle;
    }
}

void ReaderClientService::holdFirstPage(std::shared_ptr<FirstPageHold> hold)
{
    // Without a reading area no page is shown: the hold goes at once.
    if (readService && readService->getReadAreaInterface()) {
        readService->holdUntilPainted(std::move(hold));
    }
}

void ReaderClientService::nextPageReady()
{
    if (ReadAreaInterface* area = readService ? readService->getReadAreaInterface() : nullptr) {
        area->nextPageReady();
    }
}

void ReaderClientService::finishAll(bool catalogBuilt)
{
    if (ReadAreaInterface* area = readService ? readService->getReadAreaInterface() : nullptr) {
        area->finishAll(catalogBuilt);
    }
}

void ReaderClientService::catalogReady()
{
    if (ReadAreaInterface* area = readService ? readService->getReadAreaInterface() : nullptr) {
        area->catalogReady();
    }
}

std::string ReaderClientService::getCachePath() { return cachePath; }

std::string ReaderClientService::getBookParseResultCachePath()
{
    return cachePath + getMD5(book->path) + ".p";
}

std::string ReaderClientService::getDataPath(const std::string& prefix)
{
    return cachePath + prefix + getMD5(book->path) + ".cache";
}

LocalService* ReaderClientService::createLocalService() { return new QTLocalService(readService); }

// Points into this object, so takeReadArea changes what a holder of the pointer reads: call that
// before a parse, not during one.
ReadAreaConfig* ReaderClientService::getReadAreaConfig() { return &readArea; }

// Not always a hash: for a book in the library folder this is the file's own name without its
// extension.
std::string ReaderClientService::getMD5(const std::string& path) { return cacheStem(path); }

Times* ReaderClientService::getTimes() { return new QTTimes(); }

void ReaderClientService::takeReadArea()
{
    if (ConfigCoreService* settings = readService ? readService->getConfigCoreService() : nullptr) {
        // Without a service or settings the former copy stays as it was.
        readArea = settings->getCurrentReadAreaConfig();
    }
}

std::string ReaderClientService::cacheStem(const std::string& path)
{
    // Cleaned first, so "/b/x/../a.txt" and "/b/a.txt" give one stem.
    const QString absolute = QDir::cleanPath(QFileInfo(QString::fromStdString(path)).absoluteFilePath());
    const QString base = AppPaths::basePath();
    if (!base.isEmpty()) {
        const QString library = QDir::cleanPath(QDir::fromNativeSeparators(base + "/" + AppPaths::filePath()));
        const QString stem = FileNameService().getFileNameNoExtend(absolute);
        // A library file's name is its MD5; one that is not a plain name
        // ("..txt" put there by hand) gets a hashed stem like any other.
        if (!stem.isEmpty() && stem != "." && stem != ".." && QFileInfo(absolute).path() == library) {
            return stem.toStdString();
        }
    }
    // Hashes the path, not the contents: a book moved elsewhere gets a new stem, an edited one
    // keeps its own.
    return QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Md5).toHex().toStdString();
}

QString ReaderClientService::txtChapterFolder(const QString& cacheFolder, const std::string& bookPath)
{
    const QString root = QDir::cleanPath(cacheFolder);
    const QString folder = QDir::cleanPath(root + "/" + QString::fromStdString(cacheStem(bookPath)));
    // Only a direct child of the root is returned, otherwise a null string: root "/c" with stem
    // "ab" gives "/c/ab", whose parent is "/c". The second test matters for a root of "/", which
    // is its own parent.
    return QFileInfo(folder).path() == root && folder != root ? folder : QString();
}
