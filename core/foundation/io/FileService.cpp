/*
 * Answers questions about one path and opens it as a stream or directory, whether it names a plain
 * file or an entry inside a zip. The constructor derives name, extension and archive type from the
 * path text, without filling the file info. Calls for an entry split the path at
 * archiveDelimiter(), prefer a ZipEntryCache table that is already registered, and otherwise go
 * through a second FileService made for the container. File info and MIME type are kept after
 * their first lookup; remove() and directory() can drop the info again.
 */
#include "core/foundation/io/FileService.h"

#include "core/foundation/io/DirectoryService.h"
#include "core/foundation/io/FSManager.h"
#include "core/foundation/io/InputStream.h"
#include "core/foundation/io/OutputStream.h"
#include "core/foundation/text/StringService.h"
#include "core/foundation/text/UnicodeUtil.h"
#include "core/foundation/zip/GzipInputStream.h"
#include "core/foundation/zip/ZipDir.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "core/foundation/zip/ZipInputStream.h"

const FileService FileService::NO_FILE;

FileService::FileService() = default;

FileService::FileService(const std::string& path, const std::string& mimeType)
    : myPath(path)
    , myMimeType(mimeType)
    , myMimeTypeIsUpToDate(!mimeType.empty())
    , myInfoIsFilled(false)
{
    const int index = FSManager::Instance()->findLastFileNameDelimiter(path);
    // A delimiter in last position would leave an empty name, so the whole path is used instead:
    // with size 5 and index 4, 4 + 1 < 5 fails.
    if (index >= 0 && static_cast<std::size_t>(index) + 1 < path.size()) {
        myName = path.substr(index + 1);
    } else {
        myName = path;
    }

    const std::size_t dot = myName.rfind('.');
    // A leading dot does not start an extension, so ".profile" keeps its full name and gets none.
    // Only the last dot counts: "book.fb2.gz" splits into "book.fb2" and "gz".
    if (dot != std::string::npos && dot > 0) {
        myNameWithoutExtension = myName.substr(0, dot);
        myExtension = myName.substr(dot + 1);
        StringService::asciiToLowerInline(myExtension);
    } else {
        myNameWithoutExtension = myName;
    }

    // The archive type rests on the name's ending, not on the content, and a lower-case copy is
    // compared so that "A.ZIP" matches while myName keeps its case.
    const std::string lowerName = UnicodeUtil::toLower(myName);
    if (StringService::stringEndsWith(lowerName, ".gz")) {
        myArchiveType = GZIP;
    } else if (StringService::stringEndsWith(lowerName, ".zip") || StringService::stringEndsWith(lowerName, ".epub")) {
        myArchiveType = ZIP;
    }
}

int FileService::archiveDelimiter() const
{
    return FSManager::Instance()->findArchiveFileNameDelimiter(myPath);
}

std::unique_ptr<InputStream> FileService::inputStream() const
{
    const FSManager& manager = *FSManager::Instance();
    const int index = archiveDelimiter();
    // With a registered table the container need not be opened first to see whether it is
    // readable.
    if (const std::shared_ptr<const ZipEntryCache> table = registeredContainerTable(index)) {
        if (table->archiveInfo().isDirectory) {
            return nullptr;
        }
        return envelopeCompressedStream(std::make_unique<ZipInputStream>(table->archivePath(), myPath.substr(index + 1)));
    }
    if (index != -1) {
        const FileService container(myPath.substr(0, index));
        // Opening the container is the test that it can be read. For a container that is itself an
        // entry, this call recurses through the outer archives.
        if (container.inputStream() == nullptr) {
            return nullptr;
        }
        // The entry reads through the archive file its table shares.
        if ((container.archiveType() & ZIP) != 0) {
            return envelopeCompressedStream(std::make_unique<ZipInputStream>(container.path(), myPath.substr(index + 1)));
        }
        // Not an archive after all: the whole path may still name a plain file.
    }
    if (isDirectory()) {
        return nullptr;
    }
    return envelopeCompressedStream(manager.createPlainInputStream(myPath));
}

std::unique_ptr<InputStream> FileService::envelopeCompressedStream(std::unique_ptr<InputStream> base) const
{
    // Takes ownership of base and passes a null one on as null, so callers need not check what
    // they hand in. The type tested is that of this path, so an entry "a.gz" inside a zip is
    // unpacked twice: by the zip stream, then by gzip.
    if (base == nullptr || (myArchiveType & UNREADABLE) != 0) {
        return nullptr;
    }
    if ((myArchiveType & GZIP) != 0) {
        return std::make_unique<GzipInputStream>(std::move(base));
    }
    return base;
}

std::unique_ptr<OutputStream> FileService::outputStream(bool writeCompressed) const
{
    // Entries inside an archive cannot be written. A path with a compressed type is refused unless
    // the caller sets writeCompressed, because the stream returned below is not wrapped in any
    // compressor.
    if (archiveDelimiter() != -1) {
        return nullptr;
    }
    if (!writeCompressed && (myArchiveType & COMPRESSED) != 0) {
        return nullptr;
    }
    return FSManager::Instance()->createOutputStream(myPath);
}

std::unique_ptr<DirectoryService> FileService::directory(bool createUnexisting) const
{
    if (exists()) {
        if (isDirectory()) {
            return FSManager::Instance()->createPlainDirectory(myPath);
        }
        if ((myArchiveType & ZIP) != 0) {
            return std::make_unique<ZipDir>(myPath);
        }
    } else if (createUnexisting) {
        // exists() has just stored "missing" in the info; dropping it makes the next query look
        // again once the directory has been made.
        myInfoIsFilled = false;
        return FSManager::Instance()->createNewDirectory(myPath);
    }
    return nullptr;
}

const FileInfo& FileService::info() const
{
    if (!myInfoIsFilled) {
        fillInfo();
        myInfoIsFilled = true;
    }
    return myInfo;
}

std::shared_ptr<const ZipEntryCache> FileService::registeredContainerTable(int delimiter) const
{
    if (delimiter == -1) {
        return nullptr;
    }
    const std::string container = myPath.substr(0, delimiter);
    std::shared_ptr<const ZipEntryCache> table = ZipEntryCache::findZipEntryCache(container);
    // The table is used only for a container that is not an entry of another archive and whose
    // name marks it as a zip; otherwise callers take their general route.
    if (table == nullptr || FSManager::Instance()->findArchiveFileNameDelimiter(container) != -1 ||
        (FileService(container).archiveType() & ZIP) == 0) {
        return nullptr;
    }
    return table;
}

void FileService::fillInfo() const
{
    const int index = archiveDelimiter();
    if (const std::shared_ptr<const ZipEntryCache> table = registeredContainerTable(index)) {
        const FileInfo& archive = table->archiveInfo();
        // A missing archive, or a directory in its place, gives blank info; exists is then false
        // and the && on the next line skips the entry lookup.
        myInfo = archive.exists && !archive.isDirectory ? archive : FileInfo();
        myInfo.exists = myInfo.exists && table->getZipEntryHeader(myPath.substr(index + 1)) != nullptr;
        return;
    }
    if (index == -1) {
        myInfo = FSManager::Instance()->fileInfo(myPath);
        return;
    }
    const FileService container(myPath.substr(0, index));
    // The container's name does not mark a zip, so the delimiter is treated as an ordinary
    // character and the whole path is looked up as a plain file.
    if ((container.archiveType() & ZIP) == 0) {
        myInfo = FSManager::Instance()->fileInfo(myPath);
        return;
    }
    if (!container.exists() || container.isDirectory()) {
        myInfo = FileInfo();
        return;
    }
    // Size and time stay those of the archive file.
    myInfo = container.info();
    myInfo.isDirectory = false;
    myInfo.exists =
        ZipEntryCache::getZipEntryCache(container.path())->getZipEntryHeader(myPath.substr(index + 1)) != nullptr;
}

bool FileService::exists() const
{
    return info().exists;
}

bool FileService::isDirectory() const
{
    return info().isDirectory;
}

std::uint64_t FileService::size() const
{
    return info().size;
}

std::int64_t FileService::lastModified() const
{
    return info().lastModified;
}

bool FileService::remove() const
{
    const bool removed = FSManager::Instance()->removeFile(myPath);
    // The stored info is dropped only on success; after a failed removal it is left as it was.
    if (removed) {
        myInfoIsFilled = false;
    }
    return removed;
}

bool FileService::canRemove() const
{
    return FSManager::Instance()->canRemoveFile(myPath);
}

std::string FileService::physicalFilePath() const
{
    const FSManager& manager = *FSManager::Instance();
    std::string path = myPath;
    // Each pass cuts the path at the delimiter found, entry name included, until none is left, so
    // nested archives reduce to the outermost file.
    for (int index = manager.findArchiveFileNameDelimiter(path); index != -1;
         index = manager.findArchiveFileNameDelimiter(path)) {
        path.erase(index);
    }
    return path;
}

std::string FileService::resolvedPath() const
{
    const std::string physical = physicalFilePath();
    // physicalFilePath() only cuts from the end, so its result is a prefix of myPath, and substr
    // from its size gives back the delimiter and entry names unchanged.
    return FSManager::Instance()->resolveSymlink(physical) + myPath.substr(physical.size());
}

FileService FileService::getContainerArchive() const
{
    const int index = archiveDelimiter();
    return index == -1 ? FileService() : FileService(myPath.substr(0, index));
}

const std::string& FileService::mimeType() const
{
    // The flag, not an empty string, tells whether the lookup was made, so an empty answer is also
    // kept and not asked for again.
    if (!myMimeTypeIsUpToDate) {
        myMimeType = FSManager::Instance()->mimeType(myPath);
        myMimeTypeIsUpToDate = true;
    }
    return myMimeType;
}

std::string FileService::fileNameToUtf8(const std::string& name)
{
    return FSManager::Instance()->convertFilenameToUtf8(name);
}

std::string FileService::replaceIllegalCharacters(const std::string& name, char replaceWith)
{
    // The length is given because the last of the 12 characters is a NUL, where a plain C string
    // would end. Replacement is one for one: "a:b?" with '_' becomes "a_b_".
    static const std::string illegal(":;<|>+\\/\"*?\0", 12);
    std::string result = name;
    for (char& c : result) {
        if (illegal.find(c) != std::string::npos) {
            c = replaceWith;
        }
    }
    return result;
}
